#pragma once

// Shows the G-code as rewritten for the A axis.

#include <QWidget>

class TfrmGCode4thAxis : public QWidget {
    Q_OBJECT
public:
    explicit TfrmGCode4thAxis(QWidget *parent = nullptr);
};
