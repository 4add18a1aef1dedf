#include "app/ReleaseNotesForm.h"

TReleaseNotesForm::TReleaseNotesForm(QWidget *parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("TReleaseNotesForm"));
    setWindowTitle(QStringLiteral("Release Notes"));
}
