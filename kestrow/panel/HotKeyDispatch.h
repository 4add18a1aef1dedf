#pragma once

// Hands the keys of the main window and the jog panel to the controller object's hot key
// handlers before any control sees them, and stops a jog whose key can no longer be seen coming
// up: the application losing focus, a modal window blocking, a window minimised or hidden.
// Installed once on the application.

#include <QObject>
#include <QPointer>

class QWidget;
class TControlPanelCommands;

class HotKeyDispatch final : public QObject {
    Q_OBJECT
public:
    // Keys are dispatched for `mainWindow` and for the jog panel (where it floats on its own).
    HotKeyDispatch(TControlPanelCommands &commands, QWidget *mainWindow, QObject *parent = nullptr);
    ~HotKeyDispatch() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool ours(QObject *watched) const;
    static bool editsText(QObject *watched, int key);

    // The main window owns the controller object and lets it go before its own children: events
    // that arrive in between (the window closing) find no one to hand keys to.
    QPointer<TControlPanelCommands> m_commands;
    QPointer<QWidget> m_mainWindow;
    // The key press that follows a short-cut the dispatch took; it must not act twice.
    int m_swallowKey = 0;
    quint64 m_swallowTimestamp = 0;
};
