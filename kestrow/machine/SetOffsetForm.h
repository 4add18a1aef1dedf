#pragma once

// Lets the operator type an offset of the job zero.

#include <QDialog>

class TSetOffsetForm : public QDialog {
    Q_OBJECT
public:
    explicit TSetOffsetForm(QWidget *parent = nullptr);
};
