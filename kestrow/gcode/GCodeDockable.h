#pragma once

// The loaded job as coloured text.

#include <QWidget>

class TfrmGCode : public QWidget {
    Q_OBJECT
public:
    explicit TfrmGCode(QWidget *parent = nullptr);
};
