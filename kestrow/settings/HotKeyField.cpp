/*
 * A read-only line edit that captures one key press as a VirtualKeys code, shows its text and
 * emits keyCaptured.
 */
#include "settings/HotKeyField.h"

#include "settings/VirtualKeys.h"

#include <QKeyEvent>

HotKeyField::HotKeyField(QWidget *parent)
    : QLineEdit(parent) {
    setReadOnly(true);
    setPlaceholderText(QStringLiteral("none"));
    setToolTip(QStringLiteral("Click here and press the key; Backspace or Delete clears it"));
}

void HotKeyField::setKeyCode(int32_t key) {
    m_key = key;
    setText(VirtualKeys::keyText(key));
}

void HotKeyField::keyPressEvent(QKeyEvent *event) {
    const Qt::KeyboardModifiers held =
        event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    const int key = event->key();
    // Tab, Backtab and Escape, alone or with Shift, are not captured. They go to the base QWidget
    // handler, so focus can move and Escape can reach the dialog.
    if (held == Qt::NoModifier || held == Qt::ShiftModifier) {
        if (key == Qt::Key_Tab || key == Qt::Key_Backtab || key == Qt::Key_Escape) {
            QWidget::keyPressEvent(event);
            return;
        }
    }
    // Accepted from here on, so no other key, even one that gives no code, reaches the parent.
    event->accept();
    if (held == Qt::NoModifier && (key == Qt::Key_Backspace || key == Qt::Key_Delete)) {
        setKeyCode(0);
        emit keyCaptured(0);
        return;
    }
    // A modifier alone is the start of a combination, not a key.
    const int32_t code = VirtualKeys::shortCut(*event);
    // Auto-repeat of a held key is dropped, so holding a key emits it once.
    if (code == 0 || event->isAutoRepeat())
        return;
    setKeyCode(code);
    emit keyCaptured(code);
}
