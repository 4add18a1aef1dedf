#pragma once

// The administrator's password prompt in front of the configuration editor.

#include <QDialog>

class TPasswordForm : public QDialog {
    Q_OBJECT
public:
    explicit TPasswordForm(QWidget *parent = nullptr);
};
