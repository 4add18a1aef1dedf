#pragma once

// The hot keys: which command a key stands for, in the table's fixed order, and the rules that
// keep a held key from repeating and a released key from leaving a jog running.

#include "machine/HotKeyTable.h"

#include <cstdint>

class TControlPanelCommands;

class HotKeyCommands {
public:
    explicit HotKeyCommands(TControlPanelCommands &panel);

    // Key codes are virtual-key codes, shift the modifier bits.
    HotKeyTable::State hotKeyState() const;
    void runHotKeyCommand(HotKeyTable::Command command);
    // True when the key was handled. `autoRepeat`: the key was already down before this message.
    bool CheckShortCut(int32_t key, int32_t shift, bool autoRepeat);
    // True when the key must not reach the focused control.
    bool CheckKeyDown(int32_t key, int32_t shift);
    bool CheckKeyUp(int32_t key, int32_t shift, bool autoRepeat);

private:
    TControlPanelCommands &panel;
};
