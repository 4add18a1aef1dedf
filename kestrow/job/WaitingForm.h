#pragma once

// Shown while a long load keeps the operator waiting.

#include <QDialog>

class TWaitingForm : public QDialog {
    Q_OBJECT
public:
    explicit TWaitingForm(QWidget *parent = nullptr);
};
