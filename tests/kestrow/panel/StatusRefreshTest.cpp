/*
 * Drives a control-panel command object against a simulated controller and a recording view, and
 * checks what a status refresh produces: the status texts, the compile progress and duration
 * texts, and the control enable bits. Some tests write the status structure directly and call the
 * text methods. Others move the simulator (position, plug state, probe contact, clock) and call
 * RefreshStatusAndControls or the timer tick, so the object reads the controller itself. Work
 * wrapped in CommandStack->RunCommand runs as a task, which is how the busy cases are reached.
 */
#include "panel/ControlPanelCommands.h"
#include "controller/MachineDialogs.h"
#include "core/CommandStack.h"
#include "support/RecordingView.h"
#include "support/ScriptedDialogs.h"
#include "support/SimSettingsFile.h"

#include <QLocale>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

class StatusRefreshTest : public ::testing::Test {
protected:
    // The programs folder comes from the build tree and the startup folder is a fresh temporary
    // directory, both with a trailing slash, so no test sees files left by another.
    void SetUp() override {
        TControlPanelCommands::Environment e;
        e.programsFolder = QStringLiteral(KESTROW_BIN_DIR "/");
        e.startupFolder = m_startup.path() + QLatin1Char('/');
        owned = std::make_unique<TControlPanelCommands>(e, &view);
        // Construction must not decide to quit. status points into the command stack's own
        // structure, so writing through it changes what the text methods read.
        ASSERT_FALSE(owned->quitApplication);
        commands = owned.get();
        status = &commands->CommandStack->Status;
    }
    void TearDown() override {
        owned.reset();
        // One test switches the default locale to German; going back to C keeps number formatting
        // unchanged for the tests that follow.
        QLocale::setDefault(QLocale::c());
    }

    // Members are built top to bottom, so the simulated settings and scripted dialogs exist before
    // SetUp makes the command object, and TearDown destroys that object before they go.
    SimSettingsFile sim{"[Identity]\nSerialNumber=5123\nModelNumber=8303\n"};
    ScriptedDialogsGuard dialogs;
    QTemporaryDir m_startup;
    RecordingView view;
    std::unique_ptr<TControlPanelCommands> owned;
    TControlPanelCommands *commands = nullptr;
    TStatusStructure *status = nullptr;
};

TEST_F(StatusRefreshTest, MachineStatusTextsInOrderOfPrecedence) {
    struct Case {
        const char *name;
        std::function<void(TStatusStructure &)> set;
        QString expected;
    };
    commands->GCodeFileName = QStringLiteral("part.tap");
    commands->NumberOfGCodeLines = 200;
    const Case cases[] = {
        {"not connected", [](TStatusStructure &s) { s.IsConnected = 0; },
         QStringLiteral("Please check CNC Pikora power and USB cable")},
        {"compiling, line 0",
         [](TStatusStructure &s) {
             s.MotionStreamIsLoadInProgress = 1;
             s.MotionStreamLineNumber = 0;
         },
         QStringLiteral("Compiling part.tap")},
        {"compiling with progress",
         [](TStatusStructure &s) {
             s.MotionStreamIsLoadInProgress = 1;
             s.MotionStreamLineNumber = 50;
             s.MotionStreamJobDuration = 3725;
         },
         QStringLiteral("Compiling part.tap line 50 (25% of 200 lines) 1:02:05")},
        {"no card", [](TStatusStructure &s) { s.MotionStreamIsSdCardPresent = 0; },
         QStringLiteral("Please insert SD card into machine")},
        {"loaded", [](TStatusStructure &s) { s.MotionStreamIsLoaded = 1; },
         QStringLiteral("CNC Pikora is connected and operational")},
        {"idle", [](TStatusStructure &) {}, QStringLiteral("Please Load File")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The last check below sets a run file, and with one set the idle case reads as
        // operational instead of asking to load, so each case clears it.
        commands->RunFileWithPath.clear();
        // Every case starts from a zeroed status that is connected with a card present, and
        // changes only the fields that select its text.
        TStatusStructure s{};
        s.IsConnected = 1;
        s.MotionStreamIsSdCardPresent = 1;
        c.set(s);
        *status = s;
        EXPECT_EQ(commands->GeneralMachineStatusString(), c.expected);
    }
    // A job loaded in the program is handed to the controller only at Run: until then the
    // controller holds none, but the operator has loaded one.
    TStatusStructure idle{};
    idle.IsConnected = 1;
    idle.MotionStreamIsSdCardPresent = 1;
    *status = idle;
    commands->RunFileWithPath = QStringLiteral("/jobs/part.tap");
    EXPECT_EQ(commands->GeneralMachineStatusString(),
              QStringLiteral("CNC Pikora is connected and operational"));
}

TEST_F(StatusRefreshTest, CompilePercentageAndDurationTexts) {
    struct Case {
        int lines, line;
        QString expected;
    };
    // Zero lines, or a line beyond the count, is held at 99%. The others round half to even: 1 of
    // 200 is 0.5% and shows 0, and 1 of 8 is 12.5% and shows 12.
    const Case cases[] = {
        {0, 10, QStringLiteral(" (99% of 0 lines)")},
        {200, 500, QStringLiteral(" (99% of 200 lines)")}, // beyond the count
        {200, 1, QStringLiteral(" (0% of 200 lines)")},    // 0.5 rounds to even
        {200, 3, QStringLiteral(" (2% of 200 lines)")},    // 1.5 rounds to even
        {8, 1, QStringLiteral(" (12% of 8 lines)")},       // 12.5 rounds to even
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.expected.toStdString());
        commands->NumberOfGCodeLines = c.lines;
        status->MotionStreamLineNumber = c.line;
        EXPECT_EQ(commands->CompilePercentage(), c.expected);
    }
    // Under an hour only minutes and seconds are shown. From 3600 s an hours field is added, so
    // 36125 s (10 h and 125 s) shows as 10:02:05.
    EXPECT_EQ(TControlPanelCommands::FormatDuration(0), QStringLiteral(" 00:00"));
    EXPECT_EQ(TControlPanelCommands::FormatDuration(3599), QStringLiteral(" 59:59"));
    EXPECT_EQ(TControlPanelCommands::FormatDuration(3600), QStringLiteral(" 1:00:00"));
    EXPECT_EQ(TControlPanelCommands::FormatDuration(36125), QStringLiteral(" 10:02:05"));
}

TEST_F(StatusRefreshTest, EnablesFollowTheStatusTable) {
    commands->RefreshStatusAndControls();
    EXPECT_EQ(commands->Enables & (Connected | Load | Jog | MoveToZero | SetZero),
              Connected | Load | Jog | MoveToZero | SetZero);
    EXPECT_FALSE(commands->Enables & ControlEnable::Run) << "no file to run yet";

    // Run needs a name longer than 4 characters: "a.ta" fails and "/a.tap" passes.
    commands->RunFileWithPath = QStringLiteral("a.ta");
    commands->RefreshStatusAndControls();
    EXPECT_FALSE(commands->Enables & ControlEnable::Run)
        << "a name of exactly 4 characters is not a run file";
    commands->RunFileWithPath = QStringLiteral("/a.tap");
    commands->RefreshStatusAndControls();
    EXPECT_TRUE(commands->Enables & ControlEnable::Run);

    // The view reports its handler busy, so Run and Load both go off; runEnable is restored
    // afterwards so later refreshes are unaffected.
    view.runEnable = false;
    commands->RefreshStatusAndControls();
    EXPECT_FALSE(commands->Enables & (ControlEnable::Run | Load))
        << "a working load or run handler blocks both";
    view.runEnable = true;

    // Inside a task: busy, so nothing that would start another operation is enabled.
    uint8_t insideTask = 0;
    // The refresh inside the task sees the command stack busy and leaves only Connected.
    commands->CommandStack->RunCommand([&] {
        commands->RefreshStatusAndControls();
        insideTask = commands->Enables;
    });
    EXPECT_EQ(insideTask, Connected);

    // A run that is paused offers Continue only; a running one Pause only.
    commands->RunState = RunPhase::Streaming;
    commands->CommandStack->RunCommand([&] {
        commands->RefreshStatusAndControls();
        EXPECT_EQ(commands->Enables, Connected | Pause);
        commands->CommandStack->CommandState()->State = TCommandState::Paused;
        commands->RefreshStatusAndControls();
        EXPECT_EQ(commands->Enables, Connected | Continue);
    });
    commands->RunState = RunPhase::Idle;
}

TEST_F(StatusRefreshTest, StatusIsReadWhileIdleWhateverTheDecimalSeparator) {
    // With a comma as decimal separator the idle refresh used to skip the status read, so the
    // position on screen went stale.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const double block[6] = {12.5, -3.25, 7.0, 0, 0, 0};
    // Puts the simulated controller at X 12.5, Y -3.25, Z 7; the refresh must read this back while
    // the default locale uses a comma.
    ASSERT_EQ(drovoApiSetPosition(block), 0);
    commands->RefreshStatusAndControls();
    EXPECT_DOUBLE_EQ(status->Position[0], 12.5);
    EXPECT_DOUBLE_EQ(status->Position[1], -3.25);
}

TEST_F(StatusRefreshTest, UnpluggedControllerIsSeenAndTakenBackWithItsPositionAndOffset) {
    const double block[6] = {100.0, 50.0, -10.0, 0, 0, 0};
    ASSERT_EQ(drovoApiSetPosition(block), 0);
    commands->RefreshStatusAndControls();
    // The offset is set after a read, so the controller has a known position and offset to be
    // given back after the power cycle.
    commands->setOffset({20.0, 30.0, -2.0, 0.0});
    ASSERT_DOUBLE_EQ(commands->runOffset[0], 20.0);

    drovoSimSetPlugged(0);
    commands->RefreshStatusAndControls();
    EXPECT_EQ(status->IsConnected, 0);
    EXPECT_EQ(commands->Enables, 0) << "every control that needs the machine is blocked";
    EXPECT_EQ(view.statusPanels[0], QStringLiteral("Please check CNC Pikora power and USB cable"));

    // Still unplugged: the idle tick tries again and keeps quiet.
    commands->StatusTimerTimer();
    EXPECT_EQ(status->IsConnected, 0);

    // A controller that comes back after a power cycle knows nothing of where it stood.
    drovoSimReset();
    drovoSimSetPlugged(1);
    commands->StatusTimerTimer();
    ASSERT_NE(status->IsConnected, 0);
    EXPECT_NEAR(status->Position[0], 100.0, 1e-9);
    EXPECT_NEAR(status->Position[1], 50.0, 1e-9);
    EXPECT_NEAR(status->Position[2], -10.0, 1e-9);
    EXPECT_TRUE(commands->PromptToLoadFile) << "the job must be loaded into the controller again";
    EXPECT_TRUE(commands->Enables & Load);
}

TEST_F(StatusRefreshTest, TimerRestsWhileATaskPolls) {
    drovoSimSetPlugged(0);
    commands->CommandStack->RunCommand([&] {
        // The controller is unplugged, but the tick runs inside a task, so IsConnected keeps the
        // value it had at SetUp.
        commands->StatusTimerTimer();
        EXPECT_NE(status->IsConnected, 0) << "the tick must not touch the connection while a task runs";
    });
}

// "Probe Activated" means contact: a touch plate that the bit touches, a scan probe deflected. A
// touch plate lying untouched is an open circuit, and must not read as activated at idle.
TEST(ProbeStatusTest, TheStatusBarShowsContactWhateverProbeIsFitted) {
    // Each case builds its own settings, dialogs, startup folder and command object, because the
    // probe accessory comes from a settings file written before the object is made. The expected
    // text appears in status panel 3.
    struct Case {
        const char *accessory;
        bool touched;
        QString expected;
    };
    const Case cases[] = {
        {"plate", false, QString()},   {"plate", true, QStringLiteral("Probe Activated")},
        {"scanner", false, QString()}, {"scanner", true, QStringLiteral("Probe Activated")},
        {"none", false, QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.accessory) + (c.touched ? ", touched" : ", at rest"));
        SimSettingsFile sim(QByteArray("[Probe]\nAccessory=") + c.accessory + "\n");
        ScriptedDialogsGuard dialogs;
        QTemporaryDir startup;
        TControlPanelCommands::Environment e;
        e.programsFolder = QStringLiteral(KESTROW_BIN_DIR "/");
        e.startupFolder = startup.path() + QLatin1Char('/');
        RecordingView view;
        TControlPanelCommands commands(e, &view);
        drovoSimSetProbeTouched(c.touched ? 1 : 0);
        commands.RefreshStatusAndControls();
        EXPECT_EQ(view.statusPanels[3], c.expected);
        // Contact is cleared so the next case, and later tests, start untouched.
        drovoSimSetProbeTouched(0);
    }
}

} // namespace

namespace {
TEST_F(StatusRefreshTest, AJogWithoutMotionFor500msOfControllerTimeIsSoftStopped) {
    // Let the controller clock run past the watchdog's window first.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            commands->CommandStack->updateStatus();
            return status->TimeInMilliseconds > 700;
        },
        5000));
    const uint32_t now = static_cast<uint32_t>(status->TimeInMilliseconds);
    commands->IsJogging = true;

    // A timer far in the future counts as recent motion, so the jog goes on.
    commands->JogExtensionTimer = now + 100000; // motion was seen "just now": no stop
    commands->RefreshStatusAndControls();
    EXPECT_FALSE(commands->CommandStack->stopMovement);
    EXPECT_TRUE(commands->IsJogging);

    // 600 ms ago is past the 500 ms window, and with no motion reported the refresh asks for a
    // stop and ends the jog.
    commands->JogExtensionTimer = now - 600;
    ASSERT_EQ(status->IsMotionInProgress, 0);
    commands->RefreshStatusAndControls();
    EXPECT_TRUE(commands->CommandStack->stopMovement) << "the watchdog asks the jog to stop";
    EXPECT_FALSE(commands->IsJogging) << "nothing moves, so the jog is over";
}
} // namespace
