#pragma once

// Collects the five virtual-table points.

#include <QDialog>

class TfrmVirtualTableAutoDialog : public QDialog {
    Q_OBJECT
public:
    explicit TfrmVirtualTableAutoDialog(QWidget *parent = nullptr);
};
