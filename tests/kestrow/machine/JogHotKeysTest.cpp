// The hot key dispatch: key events against the default table in its fixed order, the held key
// that must not repeat, and the time from a key's release to the deceleration.

#include "MachineFixture.h"

#include "settings/HotKeysFile.h"
#include "settings/HotKeysRec.h"

#include <QTest>

#include <cmath>

namespace {

using Cmd = HotKeyTable::Command;
using State = HotKeyTable::State;

constexpr uint8_t AllEnabled = 0xFF;

struct DispatchCase {
    const char *name;
    int32_t shortCut;
    State state;
    Cmd command;
    bool handled;
};

TEST(HotKeyDispatchTest, KeyEventsGiveTheirCommandsInTheTablesOrder) {
    THotKeysRec keys;
    LoadHotKeysDefault(keys);
    keys.IncreaseFro1 = 0x4000 | 'E'; // a duplicate: E-Stop comes first
    keys.XZero1 = 0x2000 | 39;        // Shift+Right: a modified key never jogs, but zeroes X
    const State idle{false, false, false, false, AllEnabled};
    const State panel{false, true, false, false, AllEnabled};
    const State panelA{false, true, true, false, AllEnabled};
    const State jogging{true, true, false, false, AllEnabled};
    const State paused{false, true, false, false, Connected | Continue};
    const State pausedCanContinue{false, true, false, true, Connected | Continue};
    const State running{false, true, false, false, Connected | Pause};
    const DispatchCase cases[] = {
        {"RightJogsX", 39, panel, Cmd::JogXPos, true},
        {"RightWithPanelHiddenPassesOn", 39, idle, Cmd::None, false},
        {"PageUpJogsZNeverA", 33, panelA, Cmd::JogZPos, true},
        {"PageDownJogsZ", 34, panel, Cmd::JogZNeg, true},
        {"JogKeyWithoutJogEnableDoesNothing", 37, running, Cmd::None, true},
        {"ShiftRightIsNoJogKey", 0x2000 | 39, panel, Cmd::XZero, true},
        {"CtrlEStopsWhileJogging", 0x4045, jogging, Cmd::EStop, true},
        {"CtrlDIgnoredWhileJogging", 0x4044, jogging, Cmd::None, true},
        {"CtrlDDetects", 0x4044, idle, Cmd::DetectTouchPlate, true},
        {"CtrlB", 0x4042, idle, Cmd::DebugPanel, true},
        {"CtrlI", 0x4049, idle, Cmd::Diagnostics, true},
        {"CtrlG", 0x4047, idle, Cmd::EditConfiguration, true},
        {"CtrlS", 0x4053, idle, Cmd::ScanTab, true},
        {"CtrlShiftSIsNotTheScanTab", 0x6053, idle, Cmd::None, false},
        {"CtrlLLoads", 0x404C, idle, Cmd::LoadGCode, true},
        {"CtrlLIgnoredWhileJogging", 0x404C, jogging, Cmd::None, true},
        {"CtrlRRuns", 0x4052, idle, Cmd::RunFile, true},
        {"CtrlPPauses", 0x4050, running, Cmd::Pause, true},
        {"CtrlPWhilePausedDoesNothing", 0x4050, paused, Cmd::None, true},
        {"CtrlPWhilePausedContinuesWhenAllowed", 0x4050, pausedCanContinue, Cmd::Continue, true},
        {"CtrlUContinues", 0x4055, paused, Cmd::Continue, true},
        {"HomeRaisesSpeed", 36, panel, Cmd::JogSpeedUp, true},
        {"EndLowersSpeed", 35, panel, Cmd::JogSpeedDown, true},
        {"PadPlusStepsUp", 107, panel, Cmd::StepIncrease, true},
        {"PadMinusStepsDown", 109, panel, Cmd::StepDecrease, true},
        {"PadFiveMovesToZero", 12, panel, Cmd::MoveToZero, true},
        {"PadFiveIgnoredWhileJogging", 12, jogging, Cmd::None, true},
        {"HomeWithPanelHiddenPassesOn", 36, idle, Cmd::None, false},
        {"UnassignedKeyPassesOn", 'Q', panel, Cmd::None, false},
    };
    for (const DispatchCase &c : cases) {
        SCOPED_TRACE(c.name);
        const auto decision = HotKeyTable::decide(c.shortCut, c.state, keys);
        EXPECT_EQ(decision.command, c.command);
        EXPECT_EQ(decision.handled, c.handled);
    }
    // The A rows act only with the A axis on; otherwise the key goes on to the window.
    keys.JogAPos2 = 'K';
    EXPECT_EQ(HotKeyTable::decide('K', panelA, keys).command, Cmd::JogAPos);
    EXPECT_FALSE(HotKeyTable::decide('K', panel, keys).handled);
}

class JogKeyTest : public MachineFixture {
protected:
    explicit JogKeyTest(QByteArray extra = {})
        : MachineFixture("[SoftLimits]\nMinX=-5000\nMaxX=5000\n[Probe]\nAccessory=none\n" + extra) {}
    void SetUp() override {
        MachineFixture::SetUp();
        LoadHotKeysDefault(commands->Preferences->HotKeysInfo);
        // The jog keys act while the jog panel is shown; the logic reads only that.
        panel.setProperty("visible", true);
        commands->jogging().jog.panel = &panel;
        // No main window here to refresh the enables: the jog keys may act.
        commands->Enables = Connected | Jog;
        commands->setJogSpeed(JogSpeed::Fast);
    }
    QObject panel;
};

TEST_F(JogKeyTest, AHeldKeyJogsOnceThroughItsAutoRepeatsAndStopsOnRelease) {
    const TAxes before = position();
    int repeats = 0;
    int segmentsStarted = 0;
    QTimer repeat;
    repeat.setInterval(3);
    QObject::connect(&repeat, &QTimer::timeout, &repeat, [&] {
        // What a held key sends: a repeated press, and on X11 a repeated release before it.
        EXPECT_TRUE(commands->CheckKeyUp(39, 0, true));
        EXPECT_TRUE(commands->CheckShortCut(39, 0, true));
        ++repeats;
        if (stack->CommandStateStackPointer > 1)
            ++segmentsStarted; // a nested jog task would show as a deeper stack
        if (repeats == 40) {
            repeat.stop();
            EXPECT_TRUE(commands->IsJogging);
            EXPECT_EQ(stack->Status.IsMotionInProgress, 1);
            EXPECT_FALSE(stack->stopMovement) << "an auto-repeat must not stop the jog";
            EXPECT_TRUE(commands->CheckKeyUp(39, 0, false));
        }
    });
    repeat.start();
    EXPECT_TRUE(commands->CheckShortCut(39, 0, false));
    EXPECT_EQ(repeats, 40);
    EXPECT_EQ(segmentsStarted, 0);
    EXPECT_FALSE(commands->IsJogging);
    EXPECT_GT(position()[0], before[0]);
    EXPECT_LT(position()[0] - before[0], 1397.0) << "the release stopped the jog";
}

} // namespace
