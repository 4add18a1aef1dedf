#pragma once

// The hot key table: which command a key stands for, in the table's fixed order (the first match
// wins), from the key, the keys the operator set and what the program allows at that moment.
// Pure: no machine, no window; the controller object runs the command it answers.

#include "controller/Enables.h"
#include "machine/JogController.h"

#include <cstdint>
#include <optional>

class THotKeysRec;

class HotKeyTable {
public:
    enum class Command {
        None,
        DetectTouchPlate,
        DebugPanel,
        EStop,
        Diagnostics,
        EditConfiguration,
        ScanTab,
        LoadGCode,
        RunFile,
        Pause,
        Continue,
        IncreaseFro,
        DecreaseFro,
        XZero,
        YZero,
        ZZero,
        ClearXYZ,
        JogXPos,
        JogXNeg,
        JogYPos,
        JogYNeg,
        JogZPos,
        JogZNeg,
        JogAPos,
        JogANeg,
        JogSpeedUp,
        JogSpeedDown,
        StepIncrease,
        StepDecrease,
        MoveToZero,
    };
    // What the table sees of the program besides the key.
    struct State {
        bool jogging = false;
        bool jogPanelShown = false;
        bool aAxisOn = false;
        bool pauseCanContinue = false;
        uint8_t enables = 0; // ControlEnable bits: the main window's buttons follow them
    };
    struct Decision {
        Command command = Command::None;
        bool handled = true;
    };

    // Key codes are virtual-key codes with the modifier bits.
    static Decision decide(int32_t shortCut, const State &state, const THotKeysRec &keys);
    static bool isJogKey(int32_t shortCut, const THotKeysRec &keys);
    static std::optional<JogButton> jogButtonOf(Command command);
};
