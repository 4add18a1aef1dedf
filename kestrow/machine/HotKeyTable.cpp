/*
 * Turns a key code into a panel command by testing rows in a fixed order, where the first match
 * wins. decide returns the command together with a handled flag. The command may be None while
 * handled stays true, meaning the key is used up but does nothing. handled is false when no row
 * matches, when a panel-only key arrives with the jog panel hidden, or when an A jog key arrives
 * with the A axis off. isJogKey and jogButtonOf serve the jog rows, which JogRows lists once for
 * both.
 */
#include "machine/HotKeyTable.h"

#include "settings/HotKeysRec.h"
#include "settings/VirtualKeys.h"

#include <array>

namespace {

using Command = HotKeyTable::Command;

// Puts the Ctrl bit over the letter's character code, so ctrl('B') is CtrlBit | 66.
constexpr int32_t ctrl(char letter) {
    return VirtualKeys::CtrlBit | letter;
}

bool matches(int32_t shortCut, int32_t key1, int32_t key2) {
    // A zero key code never matches, so empty slots stored as zero cannot catch a zero key.
    return shortCut != 0 && (shortCut == key1 || shortCut == key2);
}

// Holds member pointers, so the one fixed table reads the slots of whatever THotKeysRec is passed
// in.
struct JogRow {
    int32_t THotKeysRec::*key1;
    int32_t THotKeysRec::*key2;
    Command command;
};

// The Z rows come before the A rows: with the default keys Page Up jogs Z, never A.
constexpr std::array<JogRow, 8> JogRows{{
    {&THotKeysRec::JogXPos1, &THotKeysRec::JogXPos2, Command::JogXPos},
    {&THotKeysRec::JogXNeg1, &THotKeysRec::JogXNeg2, Command::JogXNeg},
    {&THotKeysRec::JogYPos1, &THotKeysRec::JogYPos2, Command::JogYPos},
    {&THotKeysRec::JogYNeg1, &THotKeysRec::JogYNeg2, Command::JogYNeg},
    {&THotKeysRec::JogZPos1, &THotKeysRec::JogZPos2, Command::JogZPos},
    {&THotKeysRec::JogZNeg1, &THotKeysRec::JogZNeg2, Command::JogZNeg},
    {&THotKeysRec::JogAPos1, &THotKeysRec::JogAPos2, Command::JogAPos},
    {&THotKeysRec::JogANeg1, &THotKeysRec::JogANeg2, Command::JogANeg},
}};

} // namespace

// Only the eight single-axis jog commands have a button; every other command, diagonals included,
// gives nullopt.
std::optional<JogButton> HotKeyTable::jogButtonOf(Command command) {
    using B = JogButton;
    switch (command) {
    case Command::JogXPos:
        return B::XPos;
    case Command::JogXNeg:
        return B::XNeg;
    case Command::JogYPos:
        return B::YPos;
    case Command::JogYNeg:
        return B::YNeg;
    case Command::JogZPos:
        return B::ZPos;
    case Command::JogZNeg:
        return B::ZNeg;
    case Command::JogAPos:
        return B::APos;
    case Command::JogANeg:
        return B::ANeg;
    default:
        return std::nullopt;
    }
}

bool HotKeyTable::isJogKey(int32_t shortCut, const THotKeysRec &keys) {
    // A key with a modifier is never a jog key, whatever the table says.
    if (shortCut <= 0 || shortCut > 255)
        return false;
    // Every row is tested here, including the A rows, whatever the A axis state is.
    for (const JogRow &row : JogRows)
        if (matches(shortCut, keys.*row.key1, keys.*row.key2))
            return true;
    return false;
}

HotKeyTable::Decision HotKeyTable::decide(int32_t sc, const State &state, const THotKeysRec &k) {
    // Every bit in flags must be set: enabled(Load | MoveToZero) is false when either bit is
    // missing.
    const auto enabled = [&state](uint8_t flags) { return (state.enables & flags) == flags; };
    // A matched row is handled even when its button is disabled: the key does nothing then.
    const auto when = [](bool condition, Command command) {
        // handled stays true when the condition fails, so the key is used up and nothing happens.
        return Decision{condition ? command : Command::None, true};
    };

    if (matches(sc, k.DetectTouchPlate1, k.DetectTouchPlate2))
        return when(!state.jogging && enabled(Load), Command::DetectTouchPlate);
    if (sc == ctrl('B'))
        return {Command::DebugPanel, true};
    if (matches(sc, k.EStop1, k.EStop2))
        return {Command::EStop, true};
    if (sc == ctrl('I'))
        return {Command::Diagnostics, true};
    if (sc == ctrl('G'))
        return {Command::EditConfiguration, true};
    if (sc == ctrl('S'))
        return {Command::ScanTab, true};
    if (matches(sc, k.LoadGCode1, k.LoadGCode2))
        return when(!state.jogging && enabled(Load), Command::LoadGCode);
    if (matches(sc, k.RunFile1, k.RunFile2))
        return when(enabled(Run), Command::RunFile);
    // The Pause key pauses when Pause is enabled. Otherwise it continues, but only if Continue is
    // enabled and pauseCanContinue is set; failing both, it does nothing.
    if (matches(sc, k.Pause1, k.Pause2)) {
        if (enabled(Pause))
            return {Command::Pause, true};
        return when(enabled(Continue) && state.pauseCanContinue, Command::Continue);
    }
    if (matches(sc, k.Continue1, k.Continue2))
        return when(enabled(Continue), Command::Continue);
    if (matches(sc, k.IncreaseFro1, k.IncreaseFro2))
        return {Command::IncreaseFro, true};
    if (matches(sc, k.DecreaseFro1, k.DecreaseFro2))
        return {Command::DecreaseFro, true};
    // Built on each call from the current slots of k, in the same first-match order as the other
    // rows.
    const std::array<std::pair<std::array<int32_t, 2>, Command>, 4> zeroRows{{
        {{k.XZero1, k.XZero2}, Command::XZero},
        {{k.YZero1, k.YZero2}, Command::YZero},
        {{k.ZZero1, k.ZZero2}, Command::ZZero},
        {{k.ClearXYZ1, k.ClearXYZ2}, Command::ClearXYZ},
    }};
    for (const auto &[zeroKeys, command] : zeroRows)
        if (matches(sc, zeroKeys[0], zeroKeys[1]))
            return when(!state.jogging && enabled(SetZero), command);

    // Every row below works only while the jog panel is on screen; otherwise the key is left
    // unhandled.
    if (!state.jogPanelShown)
        return {Command::None, false};

    // A code above 255 fails isJogKey even if it fills a jog slot, and falls through to the speed
    // and step rows.
    if (isJogKey(sc, k)) {
        for (const JogRow &row : JogRows) {
            if (!matches(sc, k.*row.key1, k.*row.key2))
                continue;
            const bool aRow = row.command == Command::JogAPos || row.command == Command::JogANeg;
            // With the A axis off, an A key is left unhandled instead of being used up as a no-op.
            if (aRow && !state.aAxisOn)
                return {Command::None, false};
            // The panel's jog buttons follow the Jog enable; the keys must not jog when they could not.
            return when(enabled(Jog), row.command);
        }
    }
    if (matches(sc, k.JogSpeedPos1, k.JogSpeedPos2))
        return {Command::JogSpeedUp, true};
    if (matches(sc, k.JogSpeedNeg1, k.JogSpeedNeg2))
        return {Command::JogSpeedDown, true};
    if (matches(sc, k.StepPos1, k.StepPos2))
        return {Command::StepIncrease, true};
    if (matches(sc, k.StepNeg1, k.StepNeg2))
        return {Command::StepDecrease, true};
    // Needs both the Load and MoveToZero bits and no jog in progress.
    if (matches(sc, k.MoveToZero1, k.MoveToZero2))
        return when(!state.jogging && enabled(Load | MoveToZero), Command::MoveToZero);
    return {Command::None, false};
}
