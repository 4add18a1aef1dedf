#include "machine/SetOffsetForm.h"

TSetOffsetForm::TSetOffsetForm(QWidget *parent)
    : TAxesEntryDialog(QStringLiteral("TSetOffsetForm"), QStringLiteral("Set Offset"), parent) {}
