// The hot key file's Windows key codes against Qt's keys, both ways.

#include "settings/VirtualKeys.h"

#include <QKeyEvent>

#include <gtest/gtest.h>

namespace {

// One key in both forms: the Qt key with its modifiers, and the integer code the hot key file
// stores.
struct KeyCase {
    const char *name;
    int qtKey;
    Qt::KeyboardModifiers modifiers;
    int32_t code;
};

// Modifier bits sit above the key's own code, as the entries show: CtrlE 0x4045 is 0x4000 plus E's
// 69 (0x45), and ShiftRight 0x2027 is 0x2000 plus Right's 39. The same Qt minus key gives 109 with
// KeypadModifier and 189 without.
const KeyCase Cases[] = {
    {"Left", Qt::Key_Left, {}, 37},
    {"Up", Qt::Key_Up, {}, 38},
    {"Right", Qt::Key_Right, {}, 39},
    {"Down", Qt::Key_Down, {}, 40},
    {"PageUp", Qt::Key_PageUp, {}, 33},
    {"PageDown", Qt::Key_PageDown, {}, 34},
    {"End", Qt::Key_End, {}, 35},
    {"Home", Qt::Key_Home, {}, 36},
    {"PadPlus", Qt::Key_Plus, Qt::KeypadModifier, 107},
    {"PadMinus", Qt::Key_Minus, Qt::KeypadModifier, 109},
    {"PadFiveWithoutNumLock", Qt::Key_Clear, Qt::KeypadModifier, 12},
    {"PadSeven", Qt::Key_7, Qt::KeypadModifier, 103},
    {"MainMinus", Qt::Key_Minus, {}, 189},
    {"LetterA", Qt::Key_A, {}, 65},
    {"LetterZ", Qt::Key_Z, {}, 90},
    {"Digit0", Qt::Key_0, {}, 48},
    {"Digit9", Qt::Key_9, {}, 57},
    {"F1", Qt::Key_F1, {}, 112},
    {"F12", Qt::Key_F12, {}, 123},
    {"CtrlL", Qt::Key_L, Qt::ControlModifier, 0x404C},
    {"CtrlE", Qt::Key_E, Qt::ControlModifier, 0x4045},
    {"ShiftRight", Qt::Key_Right, Qt::ShiftModifier, 0x2027},
    {"AltCtrlShiftF5", Qt::Key_F5, Qt::AltModifier | Qt::ControlModifier | Qt::ShiftModifier, 0xE074},
};

TEST(VirtualKeysTest, QtKeysBecomeTheRecordsCodes) {
    for (const KeyCase &c : Cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(VirtualKeys::shortCut(c.qtKey, c.modifiers), c.code);
        // The event overload must give the same code as the overload taking key and modifiers.
        const QKeyEvent event(QEvent::KeyPress, c.qtKey, c.modifiers);
        EXPECT_EQ(VirtualKeys::shortCut(event), c.code);
    }
}

TEST(VirtualKeysTest, TheRecordsCodesBecomeQtKeys) {
    for (const KeyCase &c : Cases) {
        SCOPED_TRACE(c.name);
        // Every entry must also map back to exactly its Qt key and modifiers, KeypadModifier
        // included.
        const auto key = VirtualKeys::qtKey(c.code);
        ASSERT_TRUE(key.has_value());
        EXPECT_EQ(key->key, c.qtKey);
        EXPECT_EQ(key->modifiers, c.modifiers);
    }
}

TEST(VirtualKeysTest, PadArrowsWithoutNumLockAreTheArrowKeys) {
    // The pad's 4 without NumLock is Left: it must jog like the arrow, not be a key of its own.
    EXPECT_EQ(VirtualKeys::shortCut(Qt::Key_Left, Qt::KeypadModifier), 37);
    EXPECT_EQ(VirtualKeys::shortCut(Qt::Key_Home, Qt::KeypadModifier), 36);
}

TEST(VirtualKeysTest, KeysWithoutACodeAreNoShortCut) {
    // A modifier pressed alone must not match a table entry of 0x4000 plus nothing.
    EXPECT_EQ(VirtualKeys::shortCut(Qt::Key_Control, Qt::ControlModifier), 0);
    EXPECT_EQ(VirtualKeys::shortCut(Qt::Key_unknown, {}), 0);
    EXPECT_FALSE(VirtualKeys::qtKey(0).has_value());
    // Neither 0 nor 0xFF has an entry, so no key comes back for them.
    EXPECT_FALSE(VirtualKeys::qtKey(0xFF).has_value());
}

} // namespace
