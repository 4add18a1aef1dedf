#include "job/WaitingForm.h"

TWaitingForm::TWaitingForm(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TWaitingForm"));
    setWindowTitle(QStringLiteral("Waiting..."));
}
