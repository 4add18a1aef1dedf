#include "machine/SetOffsetForm.h"

TSetOffsetForm::TSetOffsetForm(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TSetOffsetForm"));
    setWindowTitle(QStringLiteral("Set Offset"));
}
