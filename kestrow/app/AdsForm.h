#pragma once

// Shows the maker's announcements.

#include <QDialog>

class TAdsForm : public QDialog {
    Q_OBJECT
public:
    explicit TAdsForm(QWidget *parent = nullptr);
};
