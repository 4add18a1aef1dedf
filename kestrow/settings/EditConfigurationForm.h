#pragma once

// The administrator's editor of the controller's motion configuration.

#include <QDialog>

class TEditConfigurationForm : public QDialog {
    Q_OBJECT
public:
    explicit TEditConfigurationForm(QWidget *parent = nullptr);
};
