/*
 * Scope guard: the constructor turns off the sender control and Run and refreshes. The destructor
 * turns Run back on and refreshes, and turns the sender back on only if the QPointer still holds
 * it.
 */
#include "machine/BusyControl.h"

#include "controller/ControlPanelContext.h"
#include "controller/ControlPanelView.h"

BusyControl::BusyControl(ControlPanelContext &commands, QObject *sender)
    : m_commands(commands)
    , m_sender(sender) {
    ControlPanelView *view = m_commands.view();
    view->setControlEnabled(m_sender, false);
    view->setRunEnabled(false);
    m_commands.RefreshStatusAndControls();
}

BusyControl::~BusyControl() {
    ControlPanelView *view = m_commands.view();
    view->setRunEnabled(true);
    m_commands.RefreshStatusAndControls();
    if (m_sender)
        view->setControlEnabled(m_sender, true);
}
