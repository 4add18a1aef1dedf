#include "settings/EditConfigurationForm.h"

TEditConfigurationForm::TEditConfigurationForm(QWidget *parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("TEditConfigurationForm"));
    setWindowTitle(QStringLiteral("Edit CNC Pikora Configuration"));
}
