#pragma once

// Shows the G-code as rewritten for the virtual table.

#include <QWidget>

class TfrmGCodeVirtual : public QWidget {
    Q_OBJECT
public:
    explicit TfrmGCodeVirtual(QWidget *parent = nullptr);
};
