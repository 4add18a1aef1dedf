#pragma once

// While an operation started by a control works, that control and Run are off; both come back
// however the operation ends (an error, a stop, the end).

#include <QObject>
#include <QPointer>

class ControlPanelContext;

class BusyControl {
public:
    BusyControl(ControlPanelContext &commands, QObject *sender);
    ~BusyControl();
    BusyControl(const BusyControl &) = delete;
    BusyControl &operator=(const BusyControl &) = delete;

private:
    ControlPanelContext &m_commands;
    // The control may go with its window while the operation works.
    QPointer<QObject> m_sender;
};
