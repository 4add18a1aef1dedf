// What runs is what the operator sees: after any way of loading, Run compiles the file shown; a
// refused file arms nothing; a hand-off never swaps the display under a running job; stops and tool
// changes say what happened; the job's zero moves only when the operator says so.

#include "panel/ControlPanelCommands.h"
#include "core/CommandStack.h"
#include "gcode/KVX.h"
#include "gcode/ToolpathHooks.h"
#include "gcode/ToolpathPreview.h"
#include "gcode/ToolpathRenderer.h"
#include "settings/PreferencesObject.h"
#include "support/ControllerLog.h"
#include "support/ProgramFixture.h"

#include <QFile>
#include <QImage>
#include <QTimer>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

// Two jobs told apart by how far they go in X.
constexpr char JobA[] = "G21 G90\nG0 Z5\nG0 X0 Y0\nG1 Z-0.5 F600\nG1 X10\nG0 Z5\nM30\n";
// B cuts slowly, so a check made while it moves cannot miss it on a busy machine.
constexpr char JobB[] = "G21 G90\nG0 Z5\nG0 X0 Y0\nG1 Z-0.5 F600\nG1 X30 F120\nG1 Y5\nG0 Z5\nG0 X0 Y0\nM30\n";

class RunTrustTest : public ProgramFixture {
protected:
    void start(const QByteArray &simIni = {}) { startForJobs(simIni); }
    QString write(const QString &name, const QByteArray &text) { return writeJob(name, text); }
    // Polls every 5 ms while a task waits; runs `action` once `condition` holds.
    void when(std::function<bool()> condition, std::function<void()> action) {
        auto *poll = new QTimer(commands.get());
        poll->setInterval(5);
        QObject::connect(poll, &QTimer::timeout, commands.get(), [poll, condition, action] {
            if (!condition())
                return;
            poll->stop();
            poll->deleteLater();
            action();
        });
        poll->start();
    }
    bool jobMoving() const {
        return jobStreamStarted(commands->RunState) && commands->CommandStack->Status.IsMotionInProgress != 0;
    }
    bool paused() const {
        const TCommandState *bottom = commands->CommandStack->BottomCommandState();
        return jobStreamStarted(commands->RunState) && bottom && bottom->State == TCommandState::Paused;
    }
    void resume() {
        commands->CommandStack->RunCommand([this] { commands->ContinueButtonClickTask(); });
    }
    // Runs the loaded job to its end and returns the largest X the machine reached.
    double runToEnd() {
        dialogs->expect(QStringLiteral("Press OK to Begin Program"), DialogButton::Ok);
        double maxX = -1e9;
        auto *track = new QTimer(commands.get());
        track->setInterval(2);
        QObject::connect(track, &QTimer::timeout, commands.get(), [this, &maxX] {
            if (jobStreamStarted(commands->RunState))
                maxX = std::max(maxX, commands->CommandStack->Status.Position[0]);
        });
        track->start();
        commands->actRunFileExecute();
        delete track;
        return maxX;
    }
};

// Every way a file reaches the program; after a completed run of A, loading B that way and pressing
// Run must cut B, not the program the controller still holds.
TEST_F(RunTrustTest, AfterACompletedRunTheNextRunCutsTheFileShownHoweverItWasLoaded) {
    struct Case {
        const char *path;
        std::function<void(const QString &)> load;
    };
    const Case cases[] = {
        {"Load G Code button or Ctrl+L",
         [this](const QString &file) {
             dialogs->expectFile(file);
             commands->LoadGCodeButtonClickTask();
         }},
        {"Recent Files, Favourites, the last-file question",
         [this](const QString &file) { commands->LoadGCodeFile(file); }},
        {"hand-off from a second kestrow FILE", [this](const QString &file) { commands->HandOff(file); }},
    };
    start();
    const QString a = write(QStringLiteral("job-a.tap"), JobA);
    const QString b = write(QStringLiteral("job-b.tap"), JobB);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        commands->LoadGCodeFile(a);
        EXPECT_NEAR(runToEnd(), 10.0, 0.01) << "job A goes to X10";
        c.load(b);
        ASSERT_EQ(commands->RunFileWithPath, b);
        EXPECT_NEAR(runToEnd(), 30.0, 0.01) << "the run cut job B, the file shown";
        EXPECT_TRUE(commands->jobLoader().loadedJob.controllerHolds(b));
    }
}

// Regression: a load call the controller refused (twice, with its second try) left the flag of the
// program it held before, and the load counted as done: Run then cut job A under job B's name.
TEST_F(RunTrustTest, ALoadTheControllerRefusedIsNotTakenForTheNewJob) {
    start();
    const QString a = write(QStringLiteral("job-a.tap"), JobA);
    const QString b = write(QStringLiteral("job-b.tap"), JobB);
    commands->LoadGCodeFile(a);
    EXPECT_NEAR(runToEnd(), 10.0, 0.01) << "job A goes to X10";
    commands->LoadGCodeFile(b);

    drovoSimRefuseNextLoads(2);
    dialogs->expect(QStringLiteral("load error: The controller refused to load ") + b, DialogButton::Ok,
                    QStringLiteral("Load Error"));
    dialogs->expect(QStringLiteral("Press OK to move back to start position"), DialogButton::Cancel);
    bool streamed = false;
    auto *watch = new QTimer(commands.get());
    watch->setInterval(2);
    QObject::connect(watch, &QTimer::timeout, commands.get(), [&] {
        streamed = streamed || commands->CommandStack->Status.MotionStreamIsRunInProgress != 0;
    });
    watch->start();
    commands->actRunFileExecute();
    delete watch;
    EXPECT_FALSE(streamed) << "the program the controller still held was run";
    EXPECT_FALSE(commands->jobLoader().loadedJob.controllerHolds(b));
    EXPECT_EQ(commands->RunState, RunPhase::Idle);
    EXPECT_EQ(dialogs->pending(), 0);

    // Once the controller takes the load, B is what runs.
    EXPECT_NEAR(runToEnd(), 30.0, 0.01) << "the run cut job B, the file shown";
    EXPECT_TRUE(commands->jobLoader().loadedJob.controllerHolds(b));
}

TEST_F(RunTrustTest, AFileChangedOnDiskSinceItsLoadIsCompiledAgain) {
    start();
    const QString path = write(QStringLiteral("job.tap"), JobA);
    commands->LoadGCodeFile(path);
    EXPECT_NEAR(runToEnd(), 10.0, 0.01);
    write(QStringLiteral("job.tap"), JobB);
    EXPECT_NEAR(runToEnd(), 30.0, 0.01);
    EXPECT_EQ(commands->NumberOfGCodeLines, 9) << "the picture and the count were read again too";
}

// A file the reader refuses must not leave the previous job armed behind a new name.
TEST_F(RunTrustTest, ARefusedFileLeavesRunDisabledAndTheLastFileUnchanged) {
    start();
    const QString good = write(QStringLiteral("good.tap"), JobA);
    const QString bad = write(QStringLiteral("broken.tap"), "G21\nG1 X1.2.3 Y4\n");
    commands->LoadGCodeFile(good);
    ASSERT_EQ(commands->getPreferences().CurrentFileTap, good);
    EXPECT_ANY_THROW(commands->LoadGCodeFile(bad));
    EXPECT_TRUE(commands->RunFileWithPath.isEmpty());
    EXPECT_FALSE(view.fileLoaded);
    EXPECT_FALSE(view.loadFailure.isEmpty()) << "the reason stands where the picture was";
    EXPECT_EQ(commands->getPreferences().CurrentFileTap, good)
        << "the refused file is not offered at the next start";
    commands->RefreshStatusAndControls();
    EXPECT_FALSE(commands->Enables & ControlEnable::Run);
    EXPECT_EQ(view.recentFiles.value(0), good) << "only files that loaded go to Recent Files";

    // By the button's road: told with its line, and the controller is not reset for it.
    const int resetsBefore = controllerLogEntriesWith("Reset");
    dialogs->expect(QStringLiteral("broken.tap, line 2: "), DialogButton::Ok);
    commands->CommandStack->RunCommand([&] { commands->LoadGCodeFile(bad); });
    EXPECT_EQ(dialogs->pending(), 0);
    EXPECT_EQ(controllerLogEntriesWith("Reset"), resetsBefore);
}

TEST_F(RunTrustTest, AHandOffDuringARunChangesNothingOnScreenUntilTheRunEnds) {
    start();
    const QString a = write(QStringLiteral("job-a.tap"), JobB);
    const QString b = write(QStringLiteral("job-b.tap"), JobA);
    commands->LoadGCodeFile(a);
    QString nameDuringRun;
    int linesDuringRun = 0;
    when([this] { return jobMoving(); },
         [&] {
             commands->HandOff(b);
             nameDuringRun = commands->GCodeFileNameWithPath;
             linesDuringRun = commands->NumberOfGCodeLines;
         });
    runToEnd();
    EXPECT_EQ(nameDuringRun, a);
    EXPECT_EQ(linesDuringRun, 9);
    EXPECT_EQ(commands->jobLoader().heldHandOff, b);
    dialogs->expect(QStringLiteral("was handed over while the machine was busy. Load it now?"),
                    DialogButton::Yes);
    commands->StatusTimerTimer();
    EXPECT_EQ(commands->RunFileWithPath, b);
    EXPECT_TRUE(commands->jobLoader().heldHandOff.isEmpty());
}

// Told first, before any question about moving back; nothing is offered while it is unplugged.
TEST_F(RunTrustTest, ALostConnectionMidRunIsReportedFirstAndNothingMoves) {
    start();
    commands->LoadGCodeFile(write(QStringLiteral("job.tap"), JobB));
    dialogs->expect(QStringLiteral("Press OK to Begin Program"), DialogButton::Ok);
    bool pauseOfferedBehindTheMessage = true;
    dialogs->expectThen(
        QStringLiteral("The connection to the controller was lost at line"), DialogButton::Ok,
        [&] { pauseOfferedBehindTheMessage = view.pauseEnabled; }, QStringLiteral("Connection lost"));
    when([this] { return jobMoving(); }, [] { drovoSimSetPlugged(0); });
    commands->actRunFileExecute();
    EXPECT_FALSE(pauseOfferedBehindTheMessage);
    EXPECT_EQ(commands->RunState, RunPhase::Idle);
    EXPECT_EQ(dialogs->pending(), 0);
    drovoSimSetPlugged(1);
}

// A cable pulled between the question and the start: the operator is told that, not "no reason".
TEST_F(RunTrustTest, AConnectionLostBeforeTheStartIsNamedAsTheReason) {
    start();
    commands->LoadGCodeFile(write(QStringLiteral("job.tap"), JobB));
    dialogs->expectThen(QStringLiteral("Press OK to Begin Program"), DialogButton::Ok,
                        [] { drovoSimSetPlugged(0); });
    bool clockCountingBehindTheMessage = true;
    dialogs->expectThen(
        QStringLiteral("The controller refused to start job.tap: the connection to the controller "
                       "was lost. Please check CNC Pikora power and USB cable."),
        DialogButton::Ok, [&] { clockCountingBehindTheMessage = view.stopwatchRunning; });
    commands->actRunFileExecute();
    EXPECT_FALSE(clockCountingBehindTheMessage) << "a refused start is not run time";
    EXPECT_FALSE(view.stopwatchRunning);
    EXPECT_EQ(commands->RunState, RunPhase::Idle);
    EXPECT_EQ(dialogs->pending(), 0);
    drovoSimSetPlugged(1);
}

// The total time counts while the job runs and stops at its end; a late Continue starts nothing.
TEST_F(RunTrustTest, TheTotalTimeCountsWhileTheJobRunsAndStopsAtItsEnd) {
    start();
    commands->LoadGCodeFile(write(QStringLiteral("job.tap"), JobB));
    bool countingWhileMoving = false;
    when([this] { return jobMoving(); }, [&] { countingWhileMoving = view.stopwatchRunning; });
    runToEnd();
    EXPECT_TRUE(countingWhileMoving);
    EXPECT_FALSE(view.stopwatchRunning) << "the clock stops with the job";
    resume();
    EXPECT_FALSE(view.stopwatchRunning) << "a Continue after the end is not a run";
}

TEST_F(RunTrustTest, AToolChangeSwitchesTheRouterOffNamesTheToolAndSwitchesItBackOn) {
    start();
    commands->LoadGCodeFile(
        write(QStringLiteral("tools.tap"), "G21 G90\nM3\nG1 X10 F600\nT1 M6\nG1 X20 F60\nM30\n"));
    QString prompt;
    QString status;
    int pinsAtChange = -1;
    int pinsAfter = -1;
    RunPhase phaseAtChange = RunPhase::Idle;
    when(
        [this] { return paused() && commands->CommandStack->Status.MotionStreamIsWaitingForToolChange != 0; },
        [&] {
            phaseAtChange = commands->RunState;
            prompt = view.operatorPrompt;
            commands->RefreshPosition();
            status = view.statusPanels[0];
            pinsAtChange = drovoSimOutputPins() & 32;
            when([this] { return jobMoving() && commands->CommandStack->Status.Position[0] > 11; },
                 [&] { pinsAfter = drovoSimOutputPins() & 32; });
            resume();
        });
    runToEnd();
    EXPECT_EQ(phaseAtChange, RunPhase::ToolChange);
    EXPECT_EQ(prompt, QStringLiteral("Tool change: insert tool 1, then press Continue"));
    EXPECT_TRUE(status.startsWith(QStringLiteral("Tool change: insert tool 1"))) << status.toStdString();
    EXPECT_TRUE(status.contains(QStringLiteral("line 4 of"))) << "the line of the M6";
    EXPECT_EQ(pinsAtChange, 0) << "the router is off while the operator changes the bit";
    EXPECT_EQ(pinsAfter, 32) << "the job had the router on before the change";
    EXPECT_TRUE(view.operatorPrompt.isEmpty()) << "the prompt goes with the change";
}

TEST_F(RunTrustTest, ARouterAwayFromTheJobZeroIsAskedAboutAndAClearanceNeverBecomesTheZero) {
    start();
    commands->LoadGCodeFile(write(QStringLiteral("job.tap"), JobA));
    commands->CommandStack->RunCommand([&] { commands->setOffset(TAxes{0, 0, 0, 0}); });
    const TAxes zero = commands->runOffset;
    commands->CommandStack->RunCommand([&] { commands->MoveToPosition({20, 15, 8, 0}); });

    dialogs->expect(QStringLiteral("The router is not at the job's zero"), DialogButton::Cancel);
    commands->actRunFileExecute();
    EXPECT_EQ(commands->runOffset, zero) << "Cancel changes nothing";
    EXPECT_EQ(commands->RunState, RunPhase::Idle);

    // "Use here": X and Y from where the router stands; Z stays the job's.
    dialogs->expect(QStringLiteral("The router is not at the job's zero"), DialogButton::No);
    const double maxX = runToEnd();
    EXPECT_NEAR(commands->runOffset[0], 20.0, 0.01);
    EXPECT_NEAR(commands->runOffset[1], 15.0, 0.01);
    EXPECT_EQ(commands->runOffset[2], zero[2]) << "a clearance height never becomes the Z zero";
    EXPECT_NEAR(maxX, 30.0, 0.01) << "the job ran from the new zero";

    // "Move": the job is cut at its zero.
    commands->CommandStack->RunCommand([&] { commands->MoveToPosition({50, 40, 8, 0}); });
    dialogs->expect(QStringLiteral("The router is not at the job's zero"), DialogButton::Yes);
    EXPECT_NEAR(runToEnd(), 30.0, 0.01);
    EXPECT_NEAR(commands->runOffset[0], 20.0, 0.01);
}

TEST_F(RunTrustTest, AJobBeyondTheTravelIsRefusedBeforeItStartsWithAxisAndDistance) {
    start();
    const QString problem =
        QStringLiteral("high.tap reaches 10.0 mm beyond the machine's travel in Z with the current zero");
    dialogs->expect(problem, DialogButton::Ok, QStringLiteral("Travel"));
    commands->LoadGCodeFile(write(QStringLiteral("high.tap"), "G21 G90\nG0 X10\nG0 Z60\nM30\n"));
    dialogs->expect(QStringLiteral("The job was not started: ") + problem, DialogButton::Ok,
                    QStringLiteral("Run refused"));
    commands->actRunFileExecute();
    EXPECT_EQ(commands->RunState, RunPhase::Idle);
    EXPECT_NEAR(commands->CommandStack->getPosition()[0], 0.0, 1e-9) << "nothing moved";
    commands->RefreshStatusAndControls();
    EXPECT_TRUE(view.statusPanels[0].contains(QStringLiteral("travel in Z")))
        << view.statusPanels[0].toStdString();
}

// The picture shows where the machine can reach with the current zero: a job drawn across the
// outline does not fit.
TEST_F(RunTrustTest, ThePictureOutlinesTheMachinesTravelInJobCoordinates) {
    start();
    ToolpathHooks hooks;
    commands->addPreviewHooks(hooks);
    view.preview()->setHooks(hooks);
    std::array<double, 6> low{}, high{};
    ASSERT_EQ(drovoApiGetMachineTravel(low.data(), high.data()), 0);
    const double zeroX = commands->runOffset[0], zeroY = commands->runOffset[1];
    const double edge = high[0] - zeroX;
    dialogs->expect(QStringLiteral("beyond the machine's travel in X"), DialogButton::Ok,
                    QStringLiteral("Travel"));
    commands->LoadGCodeFile(
        write(QStringLiteral("wide.tap"), QStringLiteral("G21 G90\nG0 X0 Y0\nG1 X%1 Y%2 F300\nM30\n")
                                              .arg(edge + 100)
                                              .arg(high[1] - zeroY - 10)
                                              .toLatin1()));
    const ToolpathPreview &preview = *view.preview();
    const QImage &image = preview.Bitmap();
    const int x = ToolpathRenderer::nearest(preview.renderer().CalcX(edge));
    int onTheEdge = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int dx = -1; dx <= 1; ++dx)
            onTheEdge +=
                image.valid(x + dx, y) && image.pixelColor(x + dx, y) == ToolpathRenderer::TravelColor;
    EXPECT_GT(onTheEdge, image.height() / 4) << "the travel's right edge is drawn down the picture";
}

// The highlighted line is the line whose move the machine is making.
TEST_F(RunTrustTest, TheHighlightedLineIsTheLineExecuting) {
    start();
    commands->LoadGCodeFile(
        write(QStringLiteral("lines.tap"), "G21 G90\nG1 X20 F120\nG1 Y20\nG1 X0\nG1 Y0\nM30\n"));
    int checked = 0;
    int wrong = 0;
    auto *watch = new QTimer(commands.get());
    watch->setInterval(3);
    QObject::connect(watch, &QTimer::timeout, commands.get(), [&] {
        if (!jobStreamStarted(commands->RunState) || view.highlightedLines.isEmpty())
            return;
        const double x = commands->CommandStack->Status.Position[0];
        const double y = commands->CommandStack->Status.Position[1];
        // Strictly inside one edge of the square: which line moves it is certain.
        int expected = 0;
        if (y < 0.01 && x > 1 && x < 19)
            expected = 2;
        else if (x > 19.99 && y > 1 && y < 19)
            expected = 3;
        else if (y > 19.99 && x > 1 && x < 19)
            expected = 4;
        else if (x < 0.01 && y > 1 && y < 19)
            expected = 5;
        if (expected == 0)
            return;
        ++checked;
        if (view.highlightedLines.last() != expected)
            ++wrong;
    });
    watch->start();
    runToEnd();
    delete watch;
    EXPECT_GT(checked, 10);
    // A poll that lands just after a corner may still show the line before; a line off everywhere
    // (the fault this guards against) is wrong on every check.
    EXPECT_LE(wrong * 10, checked) << wrong << " of " << checked << " checks saw another line";
}

TEST_F(RunTrustTest, ATouchPlateZeroStillDueIsTakenBeforeTheRunStarts) {
    start();
    commands->PromptToDetectTouchplate = true;
    commands->LoadGCodeFile(write(QStringLiteral("job.tap"), JobA));
    bool flagDuringProbe = false;
    hand->answerTouchPlate(TouchPlateAnswer::Cancel,
                           [&](TControlPanelCommands &c) { flagDuringProbe = c.RunWithLastFivePoints; });
    dialogs->expect(QStringLiteral("Press OK to Begin Program"), DialogButton::Cancel);
    dialogs->expect(QStringLiteral("Press OK to move back to start position"), DialogButton::Cancel);
    commands->actRunFileExecute();
    EXPECT_EQ(hand->touchPlateWindows, 1);
    EXPECT_TRUE(flagDuringProbe) << "the zeroing at job start reuses what was set up";
    EXPECT_FALSE(commands->RunWithLastFivePoints) << "set for the call only";
}

// A paused job says so, at its line; under a modal question only the position moves on the screen.
TEST_F(RunTrustTest, APausedJobSaysWhereAndAnOpenQuestionStillShowsThePosition) {
    start();
    commands->LoadGCodeFile(write(QStringLiteral("job.tap"), JobB));
    QString statusWhilePaused;
    QString coordinateBefore, coordinateAfter;
    int depthUnderQuestion = 0;
    when([this] { return jobMoving() && commands->CommandStack->Status.Position[0] > 5; },
         [&] {
             commands->CommandStack->RunCommand([this] { commands->PerformPause(); });
             when([this] { return paused(); },
                  [&] {
                      commands->RefreshPosition();
                      statusWhilePaused = view.statusPanels[0];
                      // A question is open inside the waiting task: the idle tick shows the position only.
                      view.questionOpen = true;
                      view.coordinates = {};
                      const uint8_t enablesBefore = commands->Enables;
                      depthUnderQuestion = commands->CommandStack->CommandStateStackPointer;
                      commands->StatusTimerTimer();
                      coordinateAfter = view.coordinates[0];
                      EXPECT_EQ(commands->Enables, enablesBefore)
                          << "no enables are rebuilt under a question";
                      view.questionOpen = false;
                      resume();
                  });
         });
    runToEnd();
    EXPECT_TRUE(statusWhilePaused.startsWith(QStringLiteral("Paused at line ")))
        << statusWhilePaused.toStdString();
    EXPECT_GT(depthUnderQuestion, 0);
    EXPECT_FALSE(coordinateAfter.isEmpty()) << "the coordinates keep updating under a modal question";
}

TEST_F(RunTrustTest, AFolderOrNoNameGivesOneClearMessageAndLoadsNothing) {
    start();
    dialogs->expect(QStringLiteral("is a folder, not a G-code file"), DialogButton::Ok);
    commands->LoadGCodeFile(storage.path());
    dialogs->expect(QStringLiteral("No file name was given."), DialogButton::Ok);
    commands->HandOff(QString());
    EXPECT_TRUE(commands->RunFileWithPath.isEmpty());
}

// A pipe would block the program in its read for as long as nobody writes; a device never ends.
TEST_F(RunTrustTest, APipeOrADeviceIsRefusedWithoutBeingRead) {
    start();
    const QString pipe = storage.filePath(QStringLiteral("pipe.tap"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    for (const QString &path : {pipe, QStringLiteral("/dev/zero")}) {
        SCOPED_TRACE(path.toStdString());
        dialogs->expect(QStringLiteral("is not a regular file"), DialogButton::Ok);
        commands->LoadGCodeFile(path);
        EXPECT_TRUE(commands->RunFileWithPath.isEmpty());
        // The same refusal on the road that skips the name check (the re-read before a run).
        EXPECT_ANY_THROW(commands->jobLoader().LoadGCodeTask(path));
    }
}

} // namespace
