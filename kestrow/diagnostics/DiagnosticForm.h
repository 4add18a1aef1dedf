#pragma once

// Runs the diagnostic test of the machine and shows its results.

#include <QDialog>

class TDiagnosticForm : public QDialog {
    Q_OBJECT
public:
    explicit TDiagnosticForm(QWidget *parent = nullptr);
};
