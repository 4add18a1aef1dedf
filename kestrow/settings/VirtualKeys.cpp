/*
 * Maps Qt key codes and modifiers to the hot key file's virtual-key values and back. Letters,
 * digits and F1..F24 are converted by arithmetic on ranges. The remaining keys go through the
 * Named table, where a key that exists on both the main keyboard and the numeric pad appears
 * twice, and the keypad flag tells the rows apart. shortCut joins virtualKey and modifierBits into
 * one value, qtKey reverses it, and keyText builds a readable name from qtKey's result.
 */
#include "settings/VirtualKeys.h"

#include <QKeyEvent>
#include <QKeySequence>

#include <array>

namespace VirtualKeys {

namespace {

// One table row: the virtual-key code, the matching Qt key, and whether the row is the numeric
// pad's version of that key.
struct Pair {
    int32_t vk;
    int qt;
    bool keypad;
};

// Keys whose codes differ between the two worlds; letters, digits and F-keys follow below by rule.
constexpr std::array Named{
    Pair{8, Qt::Key_Backspace, false},    Pair{9, Qt::Key_Tab, false},
    Pair{12, Qt::Key_Clear, true},        Pair{13, Qt::Key_Return, false},
    Pair{19, Qt::Key_Pause, false},       Pair{27, Qt::Key_Escape, false},
    Pair{32, Qt::Key_Space, false},       Pair{33, Qt::Key_PageUp, false},
    Pair{34, Qt::Key_PageDown, false},    Pair{35, Qt::Key_End, false},
    Pair{36, Qt::Key_Home, false},        Pair{37, Qt::Key_Left, false},
    Pair{38, Qt::Key_Up, false},          Pair{39, Qt::Key_Right, false},
    Pair{40, Qt::Key_Down, false},        Pair{45, Qt::Key_Insert, false},
    Pair{46, Qt::Key_Delete, false},      Pair{106, Qt::Key_Asterisk, true},
    Pair{107, Qt::Key_Plus, true},        Pair{109, Qt::Key_Minus, true},
    Pair{110, Qt::Key_Period, true},      Pair{111, Qt::Key_Slash, true},
    Pair{186, Qt::Key_Semicolon, false},  Pair{187, Qt::Key_Equal, false},
    Pair{188, Qt::Key_Comma, false},      Pair{189, Qt::Key_Minus, false},
    Pair{190, Qt::Key_Period, false},     Pair{191, Qt::Key_Slash, false},
    Pair{192, Qt::Key_QuoteLeft, false},  Pair{219, Qt::Key_BracketLeft, false},
    Pair{220, Qt::Key_Backslash, false},  Pair{221, Qt::Key_BracketRight, false},
    Pair{222, Qt::Key_Apostrophe, false},
};

// The pad digits run consecutively from this code, so pad digit n is VkNumpad0 + n.
constexpr int32_t VkNumpad0 = 96;
constexpr int32_t VkF1 = 112;
// Qt's F-keys and the virtual F-key codes are both consecutive, so one offset maps F1..F24 either
// way.
constexpr int FKeyCount = 24;

} // namespace

int32_t virtualKey(int qtKey, Qt::KeyboardModifiers modifiers) {
    const bool keypad = modifiers.testFlag(Qt::KeypadModifier);
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)
        return qtKey; // the codes agree: 65..90
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
        return keypad ? VkNumpad0 + (qtKey - Qt::Key_0) : qtKey;
    if (qtKey >= Qt::Key_F1 && qtKey < Qt::Key_F1 + FKeyCount)
        return VkF1 + (qtKey - Qt::Key_F1);
    // The pad's arrows and page keys without NumLock are the same keys as the main ones; only the
    // keys that exist twice with different codes ask for the pad.
    const Pair *fallback = nullptr;
    // Minus, Period and Slash have two rows each. The row whose keypad flag matches wins, and
    // otherwise the other row is kept as the fallback. Example: Qt::Key_Plus without the keypad
    // modifier has only a keypad row, so it returns that row's code.
    for (const Pair &p : Named) {
        if (p.qt != qtKey)
            continue;
        if (p.keypad == keypad)
            return p.vk;
        fallback = &p;
    }
    // 0 stands for no code, and shortCut turns it into no short-cut.
    return fallback ? fallback->vk : 0;
}

int32_t modifierBits(Qt::KeyboardModifiers modifiers) {
    int32_t bits = 0;
    if (modifiers.testFlag(Qt::ShiftModifier))
        bits |= ShiftBit;
    if (modifiers.testFlag(Qt::ControlModifier))
        bits |= CtrlBit;
    if (modifiers.testFlag(Qt::AltModifier))
        bits |= AltBit;
    return bits;
}

int32_t shortCut(int qtKey, Qt::KeyboardModifiers modifiers) {
    const int32_t vk = virtualKey(qtKey, modifiers);
    // Shift, Ctrl or Alt alone has no code, so a bare modifier gives 0 rather than a value with
    // modifier bits only.
    return vk == 0 ? 0 : vk | modifierBits(modifiers);
}

int32_t shortCut(const QKeyEvent &event) {
    return shortCut(event.key(), event.modifiers());
}

std::optional<QtKey> qtKey(int32_t shortCutValue) {
    // Only the low byte names the key. The modifier bits sit above it and are decoded separately.
    const int32_t vk = shortCutValue & 0xFF;
    Qt::KeyboardModifiers modifiers;
    if (shortCutValue & ShiftBit)
        modifiers |= Qt::ShiftModifier;
    if (shortCutValue & CtrlBit)
        modifiers |= Qt::ControlModifier;
    if (shortCutValue & AltBit)
        modifiers |= Qt::AltModifier;
    if (vk >= 'A' && vk <= 'Z')
        return QtKey{vk, modifiers};
    if (vk >= '0' && vk <= '9')
        return QtKey{Qt::Key_0 + (vk - '0'), modifiers};
    // Pad digits get the keypad modifier back, so virtualKey of the result gives the same code.
    if (vk >= VkNumpad0 && vk < VkNumpad0 + 10)
        return QtKey{Qt::Key_0 + (vk - VkNumpad0), modifiers | Qt::KeypadModifier};
    if (vk >= VkF1 && vk < VkF1 + FKeyCount)
        return QtKey{Qt::Key_F1 + (vk - VkF1), modifiers};
    // Each code appears once in Named, so the first match is the only one.
    for (const Pair &p : Named)
        if (p.vk == vk)
            return QtKey{p.qt, p.keypad ? modifiers | Qt::KeypadModifier : modifiers};
    return std::nullopt;
}

QString keyText(int32_t shortCutValue) {
    if (shortCutValue == 0)
        return {};
    QString text;
    // The modifiers are always named in the order Ctrl, Shift, Alt, whatever order they were
    // pressed in.
    if (shortCutValue & CtrlBit)
        text += QStringLiteral("Ctrl+");
    if (shortCutValue & ShiftBit)
        text += QStringLiteral("Shift+");
    if (shortCutValue & AltBit)
        text += QStringLiteral("Alt+");
    const int32_t vk = shortCutValue & 0xFF;
    const std::optional<QtKey> key = qtKey(shortCutValue);
    if (!key)
        return text + QStringLiteral("Key %1").arg(vk);
    // Names an operator finds on the keycap rather than Qt's abbreviations.
    switch (key->key) {
    case Qt::Key_PageUp:
        return text + QStringLiteral("Page Up");
    case Qt::Key_PageDown:
        return text + QStringLiteral("Page Down");
    case Qt::Key_Clear:
        // The pad's Clear row is the 5 key with NumLock off.
        return text + QStringLiteral("Num 5");
    default:
        break;
    }
    // PortableText gives Qt's English key names regardless of locale.
    const QString name = QKeySequence(key->key).toString(QKeySequence::PortableText);
    // Keypad rows get the "Num " prefix, so keypad Minus reads "Num -".
    if (key->modifiers & Qt::KeypadModifier)
        return text + QStringLiteral("Num ") + name;
    return text + name;
}

} // namespace VirtualKeys
