#pragma once

// One key of the hot key grid: it takes the next key pressed in it, with its modifiers, and shows
// it as the operator pressed it ("Ctrl+L", "Page Up"). Backspace or Delete alone clears it; Tab
// and Escape keep their usual meaning so the dialog stays usable from the keyboard.

#include <QLineEdit>

#include <cstdint>

class HotKeyField final : public QLineEdit {
    Q_OBJECT
public:
    explicit HotKeyField(QWidget *parent = nullptr);

    // The key as stored: virtual-key code plus modifier bits, 0 for none.
    int32_t keyCode() const { return m_key; }
    void setKeyCode(int32_t key);

signals:
    // The operator pressed (or cleared) a key in this field.
    void keyCaptured(int32_t key);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    int32_t m_key = 0;
};
