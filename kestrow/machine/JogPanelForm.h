#pragma once

// The jog buttons, speeds and step sizes.

#include <QWidget>

class TJogPanelForm : public QWidget {
    Q_OBJECT
public:
    explicit TJogPanelForm(QWidget *parent = nullptr);
};
