#pragma once

// The scan controls docked in the main window.

#include <QWidget>

class TScanPanelForm : public QWidget {
    Q_OBJECT
public:
    explicit TScanPanelForm(QWidget *parent = nullptr);
};
