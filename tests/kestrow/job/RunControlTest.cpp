#include "panel/ControlPanelCommands.h"
#include "controller/DrovoLink.h"
#include "core/CommandStack.h"
#include "gcode/KVX.h"
#include "settings/PreferencesObject.h"
#include "support/ControllerLog.h"
#include "support/ProgramFixture.h"

#include "drovoApi.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

// A small job with rapids, feeds, both arc forms and an exit at clearance height.
constexpr char SmallJob[] =
    "%\n(small job with arcs)\nG21 G90 G17\nG0 Z5\nG0 X10 Y10\nM3\nG1 Z-0.5 F600\n"
    "G1 X30 Y10\nG2 X40 Y20 I0 J10\nG3 X30 Y30 R10\nG1 X10 Y30\nG1 X10 Y10\nG0 Z5\nM5\nM30\n%\n";

class RunControlTest : public ProgramFixture {
protected:
    void start(const QByteArray &simIni = {}) { startForJobs(simIni); }
    void load(const QByteArray &text) {
        const QString path = storage.filePath(QStringLiteral("job-under-test.tap"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        file.close();
        commands->LoadGCodeFile(path);
        ASSERT_EQ(commands->RunFileWithPath, path);
    }
    // Runs `action` once the run loop is waiting, as an operator's click would.
    void whenRunning(std::function<void()> action, std::function<bool()> condition = {}) {
        auto *poll = new QTimer(commands.get());
        poll->setInterval(5);
        QObject::connect(poll, &QTimer::timeout, commands.get(), [this, poll, action, condition] {
            const bool ready = condition ? condition()
                                         : jobStreamStarted(commands->RunState) &&
                                               commands->CommandStack->Status.IsMotionInProgress != 0;
            if (!ready)
                return;
            poll->stop();
            poll->deleteLater();
            action();
        });
        poll->start();
    }
    TAxes position() const { return commands->CommandStack->getPosition(); }
    // What the window's Pause and Continue buttons start.
    void pause() {
        commands->CommandStack->RunCommand([this] { commands->PerformPause(); });
    }
    void resume() {
        commands->CommandStack->RunCommand([this] { commands->ContinueButtonClickTask(); });
    }
};

// The moves the run makes on its own, before the job and after it, stay at the clearance height:
// the job's zero lies on the work (a touched-off surface reads +0.3 mm), so a move down to it
// would put the bit into the stock. At every normal end the router goes off, whether or not the
// program switches it off itself, and the machine parks over the job's start.
TEST_F(RunControlTest, TheRunStartsAndEndsAboveTheWorkWithTheRouterOffAtTheEnd) {
    const struct Case {
        const char *name;
        const char *job;
    } cases[] = {
        {"ends with M5 and M30", SmallJob},
        {"never switches the router off", "G21 G90\nG0 Z5\nG0 X10 Y10\nM3\nG1 Z-0.5 F600\nG1 X30\nG0 Z5\n"},
    };
    start();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        load(c.job);
        // Zeroed away from where the router stands, which is above the clearance height.
        commands->setOffset(TAxes{40, 25, 0, 0});
        commands->MoveToPosition(TAxes{5, 5, 30, 0});
        const double clearance = std::max(commands->machineMotion().getSafeHeightUp(),
                                          commands->machineMotion().getTouchPlateThickness() + 1.27);
        double low[4], high[4];
        drovoSimDirectMotionExtremes(low, high);
        dialogs->expect(QStringLiteral("The router is not at the job's zero."), DialogButton::Yes);
        TAxes atTheQuestion{};
        double lowestBeforeTheJob = 0;
        dialogs->expectThen(QStringLiteral("Press OK to Begin Program"), DialogButton::Ok, [&] {
            atTheQuestion = position();
            drovoSimDirectMotionExtremes(low, high);
            lowestBeforeTheJob = low[2];
        });
        int routerSeenOn = 0;
        whenRunning([&] { routerSeenOn = drovoSimOutputPins() & 32; });
        commands->actRunFileExecute();
        EXPECT_EQ(commands->RunState, RunPhase::Idle);
        EXPECT_EQ(routerSeenOn, 32) << "the router output was on while the job ran";
        EXPECT_EQ(drovoSimOutputPins() & 32, 0) << "the router is off after the end";
        EXPECT_NEAR(atTheQuestion[0], 40, 0.01) << "over the job's start before it begins";
        EXPECT_NEAR(atTheQuestion[1], 25, 0.01);
        EXPECT_GE(atTheQuestion[2], clearance - 0.01);
        EXPECT_GE(lowestBeforeTheJob, clearance - 0.01)
            << "the way to the start went below the clearance height";
        // The job left the bit at Z5; the park only rises from there.
        drovoSimDirectMotionExtremes(low, high);
        EXPECT_GE(low[2], 5 - 0.01) << "the park went below where the job left the bit";
        const TAxes end = position();
        EXPECT_NEAR(end[0], 40, 0.01);
        EXPECT_NEAR(end[1], 25, 0.01);
        EXPECT_GE(end[2], clearance - 0.01) << "parked over the start at the clearance height";
        EXPECT_FALSE(commands->PromptToLoadFile);
    }
}

// A job that cannot fit the machine's travel with the current zero is told at load and refused at
// Run before anything moves or the router starts (the controller would only refuse it once the
// run had already moved to its start).
TEST_F(RunControlTest, AJobBeyondTheTravelIsToldAtLoadAndRefusedBeforeAnythingMoves) {
    start();
    std::array<double, 3> low{}, high{};
    ASSERT_EQ(DrovoLink::getMachineTravel(low, high), 0);
    commands->MoveToPosition(TAxes{low[0] + 50, low[1] + 50, high[2] - 5, 0});
    commands->setOffset(TAxes{low[0] + 100, low[1] + 10, high[2] - 20, 0});
    const double beyond = low[0] + 100 + 700 - high[0];
    ASSERT_GT(beyond, 1);
    const QString problem =
        QStringLiteral("job-under-test.tap reaches %1 mm beyond the machine's travel in X "
                       "with the current zero")
            .arg(beyond, 0, 'f', 1);
    dialogs->expect(problem, DialogButton::Ok, QStringLiteral("Travel"));
    load("G21 G90\nG0 Z5\nG0 X700 Y10\nM3\nG1 Z-1 F600\nG0 Z5\nM5\nM30\n");
    EXPECT_EQ(dialogs->pending(), 0) << "told at load";

    const TAxes before = position();
    const int switchedOnBefore = controllerLogEntriesWith("Router on");
    double lowSeen[4], highSeen[4];
    drovoSimDirectMotionExtremes(lowSeen, highSeen);
    dialogs->expect(QStringLiteral("The job was not started: ") + problem, DialogButton::Ok,
                    QStringLiteral("Run refused"));
    commands->actRunFileExecute();
    EXPECT_EQ(commands->RunState, RunPhase::Idle);
    drovoSimDirectMotionExtremes(lowSeen, highSeen);
    for (int a = 0; a < 3; ++a) {
        EXPECT_NEAR(lowSeen[a], before[a], 1e-6) << "axis " << a << " moved";
        EXPECT_NEAR(highSeen[a], before[a], 1e-6) << "axis " << a << " moved";
    }
    EXPECT_EQ(controllerLogEntriesWith("Router on"), switchedOnBefore) << "the router was switched on";
    EXPECT_TRUE(commands->stoppedStatus.contains(problem));
}

// Until the new job streams, the controller's line is the last job's: the status bar must not show
// it as the new job's ("line 16 of 6 lines", "266% complete").
TEST_F(RunControlTest, TheStatusBarShowsNoRunningLineBeforeTheJobStreams) {
    start();
    load(SmallJob);
    dialogs->expect(QStringLiteral("Press OK to Begin Program"), DialogButton::Ok);
    commands->actRunFileExecute();
    ASSERT_GT(commands->CommandStack->Status.MotionStreamLineNumber, 6) << "the first job left its line";

    load("G21 G90\nG0 Z5\nG0 X5 Y5\nG1 Z-0.2 F300\nG0 Z5\nM30\n");
    QString shownAtTheQuestion;
    dialogs->expectThen(QStringLiteral("Press OK to Begin Program"), DialogButton::Cancel,
                        [&] { shownAtTheQuestion = view.statusPanels[0]; });
    dialogs->expect(QStringLiteral("Press OK to move back to start position"), DialogButton::Cancel);
    commands->actRunFileExecute();
    EXPECT_FALSE(shownAtTheQuestion.contains(QStringLiteral(" line "))) << shownAtTheQuestion.toStdString();
}

TEST_F(RunControlTest, CancellingTheStartStillAsksToMoveBack) {
    start();
    load(SmallJob);
    dialogs->expect(QStringLiteral("Press OK to Begin Program"), DialogButton::Cancel);
    dialogs->expect(QStringLiteral("Press OK to move back to start position"), DialogButton::Cancel);
    commands->actRunFileExecute();
    EXPECT_EQ(commands->RunState, RunPhase::Idle);
    EXPECT_EQ(drovoSimOutputPins() & 32, 0);
}

TEST_F(RunControlTest, WithoutAKnownModelTheProgramNeverSwitchesTheRouterOn) {
    start("[Identity]\nModelNumber=9999\n");
    ASSERT_EQ(commands->WhatModelKind(), ModelNone);
    load(SmallJob);
    dialogs->expect(
        QStringLiteral("Please Turn On The Router and make sure the Touch Plate is removed.  Then Press OK"),
        DialogButton::Ok);
    // The controller logs every switch the program makes; the job's own M3 is the job's.
    const int switchedOnBefore = controllerLogEntriesWith("Router on");
    commands->actRunFileExecute();
    EXPECT_EQ(controllerLogEntriesWith("Router on"), switchedOnBefore)
        << "the program switched the router on";
    EXPECT_EQ(commands->RunState, RunPhase::Idle);
}

TEST_F(RunControlTest, PauseHoldsThePathAndContinueFinishesTheJob) {
    start();
    load(SmallJob);
    dialogs->expect(QStringLiteral("Press OK to Begin Program"), DialogButton::Ok);
    TAxes heldAt{};
    bool pausedSeen = false;
    RunPhase phaseWhilePaused = RunPhase::Idle;
    whenRunning([&] {
        pause();
        whenRunning(
            [&] {
                pausedSeen = true;
                phaseWhilePaused = commands->RunState;
                heldAt = position();
                resume();
            },
            [&] {
                const TCommandState *bottom = commands->CommandStack->BottomCommandState();
                return bottom && bottom->State == TCommandState::Paused;
            });
    });
    commands->actRunFileExecute();
    EXPECT_TRUE(pausedSeen);
    EXPECT_EQ(phaseWhilePaused, RunPhase::Paused);
    EXPECT_EQ(commands->RunState, RunPhase::Idle);
    EXPECT_NE(commands->CommandStack->Status.MotionStreamIsLoaded, 0);
    // It stopped somewhere on the job's own ground, not at a stop of its own making.
    EXPECT_LE(heldAt[0], 40.01);
    EXPECT_LE(heldAt[1], 30.01);
}

// A program that begins with its tool change reaches it before the run loop first looks; that wait
// used to be continued at once, without the operator.
TEST_F(RunControlTest, AToolChangeWaitsForContinueAndResumesWithTheToolChangeContinuation) {
    start();
    load("G21 G90\nM6 T2\nG0 Z5\nG0 X5 Y5\nG1 Z-0.2 F600\nG1 X15\nG0 Z5\nM30\n");
    dialogs->expect(QStringLiteral("Press OK to Begin Program"), DialogButton::Ok);
    bool waitedForTool = false;
    whenRunning(
        [&] {
            waitedForTool = commands->CommandStack->Status.MotionStreamIsWaitingForToolChange != 0;
            commands->RefreshStatusAndControls();
            EXPECT_TRUE(commands->Enables & Continue) << "the operator can continue after changing the tool";
            resume();
        },
        [&] {
            const TCommandState *bottom = commands->CommandStack->BottomCommandState();
            return jobStreamStarted(commands->RunState) && bottom && bottom->State == TCommandState::Paused;
        });
    commands->actRunFileExecute();
    EXPECT_TRUE(waitedForTool);
    EXPECT_EQ(commands->RunState, RunPhase::Idle);
}

TEST_F(RunControlTest, EmergencyStopEndsTheRunWithoutTheMoveBackQuestionAndANewJobClearsItsMessage) {
    start();
    load(SmallJob);
    dialogs->expect(QStringLiteral("Press OK to Begin Program"), DialogButton::Ok);
    bool shownAsRunningBehindTheMessage = true;
    dialogs->expectThen(QStringLiteral("Stopped at line"), DialogButton::Ok, [&] {
        shownAsRunningBehindTheMessage = view.pauseEnabled || !view.timeLeft.isEmpty() ||
                                         !view.statusPanels[0].startsWith(QStringLiteral("Stopped at line"));
    });
    whenRunning([&] { commands->CncEStop(); });
    commands->actRunFileExecute();
    EXPECT_FALSE(shownAsRunningBehindTheMessage)
        << "the window shows the stop, Pause off, while the message is up";
    commands->RefreshStatusAndControls();
    EXPECT_TRUE(view.statusPanels[0].startsWith(QStringLiteral("Stopped at line")))
        << "the stop stays on the status until the operator acts: " << view.statusPanels[0].toStdString();
    EXPECT_EQ(commands->RunState, RunPhase::Idle);
    EXPECT_EQ(commands->CommandStack->Status.MotionStreamIsRunInProgress, 0);
    EXPECT_EQ(drovoSimOutputPins() & 32, 0) << "the stop switches the router off";
    EXPECT_TRUE(commands->StopTouchPlate);

    // The Load button and Recent Files load by this road: the stop was about the job now replaced.
    load(SmallJob);
    commands->RefreshStatusAndControls();
    EXPECT_FALSE(view.statusPanels[0].startsWith(QStringLiteral("Stopped")))
        << "a new job clears the last one's stop: " << view.statusPanels[0].toStdString();
}

TEST_F(RunControlTest, FeedRateOverrideReachesTheControllerAndTheLabelFollowsTheStatus) {
    start();
    view.setFeedRateSetting(60);
    commands->CommandStack->RunCommand([&] { EXPECT_EQ(commands->setFeedRateOverride(), 0); });
    commands->CommandStack->updateStatus();
    EXPECT_EQ(commands->CommandStack->Status.FeedRateOverride, 60);
    EXPECT_EQ(view.feedRateLabel, QStringLiteral("60%")) << "the label shows the controller's override";
    commands->AdjustFeedRateOverrideInc();
    commands->CommandStack->updateStatus();
    EXPECT_EQ(commands->CommandStack->Status.FeedRateOverride, 61) << "further right is faster";
    EXPECT_EQ(view.feedRateSetting(), 61);
    EXPECT_EQ(view.feedRateLabel, QStringLiteral("61%"));
}

} // namespace
