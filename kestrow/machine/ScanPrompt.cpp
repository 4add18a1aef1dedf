#include "machine/ScanPrompt.h"

TfrmScanPrompt::TfrmScanPrompt(QWidget *parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("TfrmScanPrompt"));
    setWindowTitle(QStringLiteral("Scan Probe Test"));
}
