#pragma once

// The hot key file keeps keys as Windows virtual-key codes with modifier bits (THotKeysRec), so
// a file written on one system means the same keys on another. This is the one place where Qt's
// key codes and modifiers turn into those codes and back.

#include <QString>
#include <Qt>

#include <cstdint>
#include <optional>

class QKeyEvent;

namespace VirtualKeys {

constexpr int32_t ShiftBit = 0x2000;
constexpr int32_t CtrlBit = 0x4000;
constexpr int32_t AltBit = 0x8000;
constexpr int32_t ModifierBits = ShiftBit | CtrlBit | AltBit;

// The virtual-key code (low byte only) of a Qt key; 0 when the key has none. The keypad modifier
// decides between the main keys and the numeric pad's plus, minus, 5 (Clear) and digits.
int32_t virtualKey(int qtKey, Qt::KeyboardModifiers modifiers);
// Shift, Ctrl and Alt as the record's modifier bits.
int32_t modifierBits(Qt::KeyboardModifiers modifiers);
// virtualKey plus modifierBits: the short-cut value the hot key table is compared with. 0 when
// the key has no virtual-key code (a modifier alone, an unknown key).
int32_t shortCut(int qtKey, Qt::KeyboardModifiers modifiers);
int32_t shortCut(const QKeyEvent &event);

struct QtKey {
    int key = 0;
    Qt::KeyboardModifiers modifiers;
    bool operator==(const QtKey &) const = default;
};
// The Qt key and modifiers of a short-cut value (keypad keys carry Qt::KeypadModifier);
// std::nullopt when the code's low byte is no key this table knows.
std::optional<QtKey> qtKey(int32_t shortCutValue);
// The key as the operator pressed it: "Ctrl+L", "Page Up", "Num +", "Shift+Right"; empty for 0.
QString keyText(int32_t shortCutValue);

} // namespace VirtualKeys
