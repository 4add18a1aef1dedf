#pragma once

// The toolpath picture of the loaded job.

#include <QWidget>

class TfrmGCodeDisplay : public QWidget {
    Q_OBJECT
public:
    explicit TfrmGCodeDisplay(QWidget *parent = nullptr);
};
