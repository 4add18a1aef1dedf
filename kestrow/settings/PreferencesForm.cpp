#include "settings/PreferencesForm.h"

TPreferencesForm::TPreferencesForm(QWidget *parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("TPreferencesForm"));
    setWindowTitle(QStringLiteral("Preferences"));
}
