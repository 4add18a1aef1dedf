#pragma once

// Asks the operator to test the scan probe before a scan starts.

#include <QDialog>

class TfrmScanPrompt : public QDialog {
    Q_OBJECT
public:
    explicit TfrmScanPrompt(QWidget *parent = nullptr);
};
