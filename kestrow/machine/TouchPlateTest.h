#pragma once

// Guides the operator through the touch plate test before probing.

#include <QDialog>

class TfrmTouchPlateTest : public QDialog {
    Q_OBJECT
public:
    explicit TfrmTouchPlateTest(QWidget *parent = nullptr);
};
