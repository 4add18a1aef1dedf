/*
 * Sets up the Auto Virtual Table dialog's object name and window title.
 */
#include "machine/VirtualTableAutoDialog.h"

TfrmVirtualTableAutoDialog::TfrmVirtualTableAutoDialog(QWidget *parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("TfrmVirtualTableAutoDialog"));
    setWindowTitle(QStringLiteral("Auto Virtual Table"));
}
