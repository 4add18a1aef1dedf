#pragma once

// Tells the operator that the controller's firmware must be updated before use.

#include <QDialog>

class TUpdateFirmwareForm : public QDialog {
    Q_OBJECT
public:
    explicit TUpdateFirmwareForm(QWidget *parent = nullptr);
};
