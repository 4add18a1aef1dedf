#pragma once

// Tells the operator that the controller's firmware must be updated before use, and offers to
// start the updater: "Click here to start update" closes it with Yes, "Cancel update" with Cancel.

#include <QDialog>

class QLabel;
class QPushButton;

class TUpdateFirmwareForm : public QDialog {
    Q_OBJECT
public:
    // The dialog's result for the start button; the cancel button and closing give Cancel.
    static constexpr int ResultYes = 6;
    static constexpr int ResultCancel = 2;

    explicit TUpdateFirmwareForm(QWidget *parent = nullptr);

    // Shows "CNC Pikora firmware must be updated to version " and the version.
    void setRequiredVersion(int version);

    QLabel *MessageLabel = nullptr;
    QPushButton *StartUpdateButton = nullptr;
    QPushButton *CancelUpdateButton = nullptr;
};
