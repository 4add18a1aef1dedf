/*
 * Routes the application's key events to the control panel's hot keys, and stops any jog when the
 * program or one of its windows stops taking keys. One filter on the whole application sees every
 * event, but only the first receiver of a key in the main window or the jog panel's window acts,
 * so each key is handled once. The ShortcutOverride event goes to CheckShortCut before menus see
 * it. When that claims the key, the key and its timestamp are kept so the KeyPress that follows is
 * swallowed instead of passing to CheckKeyDown as well. Releases go to CheckKeyUp.
 */
#include "panel/HotKeyDispatch.h"

#include "panel/ControlPanelCommands.h"
#include "settings/VirtualKeys.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QWidget>
#include <QWindowStateChangeEvent>

// The filter sits on the application, not on one window, so it also sees the jog panel's separate
// window; the destructor removes it again.
HotKeyDispatch::HotKeyDispatch(TControlPanelCommands &commands, QWidget *mainWindow, QObject *parent)
    : QObject(parent)
    , m_commands(&commands)
    , m_mainWindow(mainWindow) {
    qApp->installEventFilter(this);
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        // Any state but active, such as switching to another program, ends a running jog, since
        // its key-up would go elsewhere.
        if (state != Qt::ApplicationActive && m_commands)
            m_commands->jogging().stopJogIfActive();
    });
}

HotKeyDispatch::~HotKeyDispatch() {
    qApp->removeEventFilter(this);
}

// The jog panel pointer may be empty when no panel exists, so only the main window then counts as
// ours.
bool HotKeyDispatch::ours(QObject *watched) const {
    auto *widget = qobject_cast<QWidget *>(watched);
    if (!widget)
        return false;
    const QWidget *window = widget->window();
    const auto *panel = qobject_cast<const QWidget *>(m_commands->jogging().jog.panel.data());
    return window == m_mainWindow || (panel && window == panel->window());
}

// Only line edits are exempt, and only for caret movement keys; other keys in a text box can still
// be hot keys.
bool HotKeyDispatch::editsText(QObject *watched, int key) {
    if (!qobject_cast<QLineEdit *>(watched))
        return false;
    switch (key) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Home:
    case Qt::Key_End:
        return true;
    default:
        return false;
    }
}

bool HotKeyDispatch::eventFilter(QObject *watched, QEvent *event) {
    if (!m_commands)
        return false;
    switch (event->type()) {
    case QEvent::ShortcutOverride:
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        // Key events climb from the focused control to its window; only the first receiver acts.
        QWidget *first = QApplication::focusWidget();
        // With no focused widget, the key goes to the active window itself, which then counts as
        // the first receiver.
        if (!first)
            first = QApplication::activeWindow();
        if (watched != first || !ours(watched))
            return false;
        auto *key = static_cast<QKeyEvent *>(event);
        // In a text box (the jog panel's step sizes) the caret keys edit the text; they never jog.
        if (editsText(watched, key->key()))
            return false;
        const int32_t vk = VirtualKeys::virtualKey(key->key(), key->modifiers());
        const int32_t shift = VirtualKeys::modifierBits(key->modifiers());
        if (event->type() == QEvent::ShortcutOverride) {
            // Before menus and short-cuts: the hot keys come first.
            if (!m_commands->CheckShortCut(vk, shift, key->isAutoRepeat()))
                return false;
            // Example: an override for a key stamped 1200 is claimed, and the KeyPress stamped
            // 1200 with the same key is then swallowed once; a later press with a new stamp runs
            // normally.
            m_swallowKey = key->key();
            m_swallowTimestamp = key->timestamp();
            key->accept();
            return true;
        }
        if (event->type() == QEvent::KeyPress) {
            if (key->key() == m_swallowKey && key->timestamp() == m_swallowTimestamp) {
                m_swallowKey = 0;
                // Cleared so that only one press is swallowed for each claimed override.
                return true;
            }
            return m_commands->CheckKeyDown(vk, shift);
        }
        return m_commands->CheckKeyUp(vk, shift, key->isAutoRepeat());
    }
    // A modal dialog over the window, loss of activation, or hiding it all end the jog, as no
    // key-up would arrive.
    case QEvent::WindowBlocked:
    case QEvent::WindowDeactivate:
    case QEvent::Hide:
        if (auto *widget = qobject_cast<QWidget *>(watched); widget && widget->isWindow() && ours(widget))
            m_commands->jogging().stopJogIfActive();
        return false;
    // Minimizing sends no deactivation to rely on, so it is caught here as well.
    case QEvent::WindowStateChange:
        if (auto *widget = qobject_cast<QWidget *>(watched); widget && widget->isMinimized() && ours(widget))
            m_commands->jogging().stopJogIfActive();
        return false;
    default:
        return false;
    }
}
