/*
 * Tests the firmware check that the control panel makes against a simulated controller, which
 * reports an installed and a required firmware version. RecordingLaunch stands in for the update
 * window and the updater start, answering as each test plans and recording what was offered and
 * started. startProgram writes the simulator settings first and then builds TControlPanelCommands,
 * which runs the check during construction. Tests then read the recorded offers and starts, the
 * scripted dialog messages and quitApplication. The last test swaps the simulator settings
 * mid-run, drives one status tick by hand and runs the Qt event loop under a guard timer.
 */
#include "panel/ControlPanelCommands.h"
#include "core/CommandStack.h"
#include "controller/MachineDialogs.h"
#include "settings/FirmwareUpdateLaunch.h"
#include "support/HangGuard.h"
#include "support/RecordingView.h"
#include "support/ScriptedDialogs.h"
#include "support/SimSettingsFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <optional>

namespace {

// Answers the update window as planned and records what would have been started.
class RecordingLaunch final : public FirmwareUpdateLaunch {
public:
    // answer is what offerUpdate returns, true meaning the operator accepts; startWorks is what
    // startUpdater returns, so false acts out a start that fails.
    explicit RecordingLaunch(bool answer, bool startWorks = true)
        : m_answer(answer)
        , m_startWorks(startWorks) {}
    // Each call appends the version, so comparing the vector with {2071} proves the window was
    // shown exactly once, for that version.
    bool offerUpdate(int requiredVersion) override {
        offered.push_back(requiredVersion);
        return m_answer;
    }
    // The path is recorded even when the start is made to fail, so a test can tell "tried and
    // failed" apart from "never tried".
    bool startUpdater(const QString &program) override {
        started.append(program);
        return m_startWorks;
    }
    std::vector<int> offered;
    QStringList started;

private:
    bool m_answer;
    bool m_startWorks;
};

class FirmwareUpdateTest : public ::testing::Test {
protected:
    // Starts the program on a controller with `installed` firmware that needs `required`.
    void startProgram(int installed, int required, std::shared_ptr<FirmwareUpdateLaunch> launch,
                      const QString &programsFolder = QStringLiteral(KESTROW_BIN_DIR "/")) {
        // Any earlier simulator settings are replaced. This must happen before construction,
        // because the tests read the offers right after startProgram returns.
        sim.emplace(QStringLiteral("[Identity]\nFirmwareInstalled=%1\nFirmwareRequired=%2\n")
                        .arg(installed)
                        .arg(required)
                        .toUtf8());
        TControlPanelCommands::Environment e;
        e.programsFolder = programsFolder;
        // A fresh temporary folder for each test, so nothing another test leaves behind there is
        // read.
        e.startupFolder = startup.path() + QLatin1Char('/');
        // A null launch, as in WithoutAWindowTheQuestionGoesThroughDialogs, makes the question go
        // through the scripted dialogs instead.
        e.firmwareUpdate = std::move(launch);
        commands = std::make_unique<TControlPanelCommands>(e, &view);
    }
    // The commands object is destroyed before the simulator settings it was built against.
    void TearDown() override {
        commands.reset();
        sim.reset();
    }
    // For example, 2071 gives KESTROW_BIN_DIR followed by "/RomBurner/RomBurner Version 2071", the
    // same path as updaterPath.
    static QString updaterFor(int version) {
        return QStringLiteral(KESTROW_BIN_DIR "/RomBurner/RomBurner Version %1").arg(version);
    }

    ScriptedDialogsGuard dialogs;
    QTemporaryDir startup;
    RecordingView view;
    std::optional<SimSettingsFile> sim;
    std::unique_ptr<TControlPanelCommands> commands;
};

TEST_F(FirmwareUpdateTest, TheUpdaterBuiltBesideTheProgramIsStartedAndTheProgramEnds) {
    auto launch = std::make_shared<RecordingLaunch>(true);
    startProgram(2000, 2071, launch);
    EXPECT_EQ(launch->offered, std::vector<int>{2071});
    EXPECT_EQ(launch->started, QStringList{updaterFor(2071)});
    EXPECT_TRUE(QFile::exists(updaterFor(2071))) << "the build places the updater there";
    EXPECT_TRUE(commands->quitApplication);
    EXPECT_EQ(commands->StatusTimer, nullptr) << "no status polling starts";
    EXPECT_TRUE(dialogs->shown().isEmpty())
        << "the operator is not asked to switch on a controller that is on";
}

TEST_F(FirmwareUpdateTest, CancelStartsNothingAndTheProgramEnds) {
    auto launch = std::make_shared<RecordingLaunch>(false);
    startProgram(2000, 2071, launch);
    EXPECT_EQ(launch->offered, std::vector<int>{2071});
    EXPECT_TRUE(launch->started.isEmpty());
    EXPECT_TRUE(commands->quitApplication);
}

// Regression: a start that could not happen used to end the program without a word.
TEST_F(FirmwareUpdateTest, AMissingUpdaterIsToldBeforeTheProgramEnds) {
    auto launch = std::make_shared<RecordingLaunch>(true);
    // No updater for 2072 is expected beside the program, so the message appears and startUpdater
    // is never reached; the empty started list shows this.
    dialogs->expect(QStringLiteral("The firmware updater was not found: ") + updaterFor(2072));
    startProgram(2000, 2072, launch);
    EXPECT_TRUE(launch->started.isEmpty());
    EXPECT_TRUE(commands->quitApplication);
}

TEST_F(FirmwareUpdateTest, AFailedStartIsTold) {
    auto launch = std::make_shared<RecordingLaunch>(true, false);
    dialogs->expect(QStringLiteral("The firmware updater could not be started: ") + updaterFor(2071));
    startProgram(2000, 2071, launch);
    EXPECT_EQ(launch->started, QStringList{updaterFor(2071)});
    EXPECT_TRUE(commands->quitApplication);
}

TEST_F(FirmwareUpdateTest, TheUpdaterIsLookedForInTheRomBurnerFolderUnderItsVersion) {
    EXPECT_EQ(FirmwareUpdateLaunch::updaterPath(QStringLiteral("/opt/kestrow/"), 2071),
              QStringLiteral("/opt/kestrow/RomBurner/RomBurner Version 2071"));
    EXPECT_EQ(FirmwareUpdateLaunch::message(2071),
              QStringLiteral("CNC Pikora firmware must be updated to version 2071"));
}

TEST_F(FirmwareUpdateTest, WithoutAWindowTheQuestionGoesThroughDialogs) {
    dialogs->expect(QStringLiteral("CNC Pikora firmware must be updated to version 2071"),
                    DialogButton::Cancel, QStringLiteral("CNC Pikora Firmware Update Needed"));
    startProgram(2000, 2071, nullptr);
    EXPECT_TRUE(commands->quitApplication);
}

TEST_F(FirmwareUpdateTest, ACurrentFirmwareConnectsWithoutAQuestion) {
    auto launch = std::make_shared<RecordingLaunch>(true);
    startProgram(2071, 2071, launch);
    EXPECT_TRUE(launch->offered.empty());
    EXPECT_FALSE(commands->quitApplication);
    EXPECT_EQ(commands->CommandStack->Status.IsConnected, 1);
}

// A controller that comes back (after a replug) wanting newer firmware: the status tick offers the
// update once and ends the event loop, whatever the answer.
TEST_F(FirmwareUpdateTest, TheStatusTickOffersTheUpdateAndEndsTheProgram) {
    auto launch = std::make_shared<RecordingLaunch>(false);
    startProgram(2071, 2071, launch);
    ASSERT_FALSE(commands->quitApplication);
    // The timer is stopped so that only the hand-made call below ticks.
    commands->StatusTimer->stop();
    sim.emplace("[Identity]\nFirmwareInstalled=2000\nFirmwareRequired=2071\n");
    // The connection is marked as down so that the next tick handles the controller as one coming
    // back.
    commands->CommandStack->Status.IsConnected = 0;

    commands->StatusTimerTimer();
    EXPECT_EQ(launch->offered, std::vector<int>{2071});
    EXPECT_TRUE(commands->quitApplication);
    EXPECT_FALSE(commands->StatusTimer->isActive());

    // The tick asked the event loop to end: a loop started now ends at once, not at the guard.
    bool guardEnded = false;
    // If the tick's quit request was lost, exec would run until this timer ends it; guardEnded
    // records which of the two ended the loop.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &guard, [&] {
        guardEnded = true;
        QCoreApplication::quit();
    });
    guard.start(HangGuardMs);
    // This returns at once only if the quit asked for by the earlier tick is still pending.
    QCoreApplication::exec();
    EXPECT_FALSE(guardEnded) << "hung: the loop ran on until the guard ended it";
    EXPECT_EQ(launch->offered.size(), 1u) << "the window shows at most once: the timer stays off";
    EXPECT_FALSE(commands->StatusTimer->isActive());
}

} // namespace
