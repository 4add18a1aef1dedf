#include "settings/UpdateFirmwareForm.h"

TUpdateFirmwareForm::TUpdateFirmwareForm(QWidget *parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("TUpdateFirmwareForm"));
    setWindowTitle(QStringLiteral("CNC Pikora Firmware Update Needed"));
}
