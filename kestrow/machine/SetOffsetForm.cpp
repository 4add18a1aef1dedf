/*
 * Sets up the run-offset entry dialog with its object name and title.
 */
#include "machine/SetOffsetForm.h"

TSetOffsetForm::TSetOffsetForm(QWidget *parent)
    : AxesEntryDialog(QStringLiteral("TSetOffsetForm"), QStringLiteral("Set Offset"), parent) {}
