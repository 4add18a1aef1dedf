#pragma once

// The operator's preferences dialog.

#include <QDialog>

class TPreferencesForm : public QDialog {
    Q_OBJECT
public:
    explicit TPreferencesForm(QWidget *parent = nullptr);
};
