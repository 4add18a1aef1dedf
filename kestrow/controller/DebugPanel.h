#pragma once

// Shows the controller's log.

#include <QWidget>

class TDebugPanel : public QWidget {
    Q_OBJECT
public:
    explicit TDebugPanel(QWidget *parent = nullptr);
};
