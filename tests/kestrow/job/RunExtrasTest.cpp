// What operators of other senders expect beside the run itself: the time left, framing the job,
// resuming a job after the program died in the middle of it, the desktop kept awake, and the
// machine's own position beside the work position.

#include "panel/ControlPanelCommands.h"
#include "support/RecordingInhibitor.h"
#include "core/CommandStack.h"
#include "gcode/KVX.h"
#include "job/JobJournal.h"
#include "settings/PreferencesObject.h"
#include "support/MachineClock.h"
#include "support/ProgramFixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

namespace {

class RunExtrasTest : public ProgramFixture {
protected:
    QString load(const QByteArray &text, const QString &name = QStringLiteral("job.tap")) {
        const QString path = writeJob(name, text);
        commands->LoadGCodeFile(path);
        EXPECT_EQ(commands->RunFileWithPath, path);
        return path;
    }
    // Calls `sample` every few milliseconds from the event loop the program's waits turn.
    QTimer *every(std::function<void()> sample) {
        auto *timer = new QTimer(commands.get());
        timer->setInterval(2);
        QObject::connect(timer, &QTimer::timeout, commands.get(), std::move(sample));
        timer->start();
        return timer;
    }
    const TStatusStructure &status() const { return commands->CommandStack->Status; }
    TAxes position() const { return commands->CommandStack->getPosition(); }
};

// Rapids, feeds, arcs both ways and a dwell: four passes round a slot, about six minutes of
// machine time.
QByteArray timedJob() {
    QByteArray job = "G21 G90 G17\nG0 Z5\n";
    for (int pass = 0; pass < 4; ++pass) {
        const QByteArray y0 = QByteArray::number(10 + pass * 35);
        const QByteArray y1 = QByteArray::number(40 + pass * 35);
        job += "G0 X20 Y" + y0 + "\nG1 Z-1 F300\nG1 X120 F200\nG3 X120 Y" + y1 + " I0 J15\nG1 X20\n" +
               "G4 P2\nG3 X20 Y" + y0 + " I0 J-15\nG0 Z5\n";
    }
    return job + "G0 X0 Y0\nM30\n";
}

} // namespace

TEST_F(RunExtrasTest, TheTimeLeftFollowsTheControllersPlanAndLeavesPausesOut) {
    // Measured on the simulated clock, so any time scale gives the same figures; setting
    // KESTROW_TIME_LEFT_SCALE=1 runs it in real time (about four minutes).
    const int scale = qEnvironmentVariableIsSet("KESTROW_TIME_LEFT_SCALE")
                          ? qEnvironmentVariableIntValue("KESTROW_TIME_LEFT_SCALE")
                          : 60;
    startForJobs({}, std::max(1, scale));
    load(timedJob());
    dialogs->expect(QStringLiteral("Press OK to Begin Program"), DialogButton::Ok);
    struct Sample {
        double t;
        double remaining;
    };
    std::vector<Sample> samples;
    double startT = -1, endT = -1, pausedAt = -1, continuedAt = -1;
    // The last moment the stream was seen running: the run ends with it (the move back is no part).
    bool paused = false;
    bool shownWhileRunning = false;
    every([&] {
        if (!jobStreamStarted(commands->RunState) || !commands->runRecord.jobClock.started())
            return;
        const double t = status().TimeInMilliseconds / 1000.0;
        const bool streaming = status().MotionStreamIsRunInProgress != 0;
        if (startT < 0 && streaming)
            startT = t;
        if (streaming)
            endT = t;
        const TCommandState *bottom = commands->CommandStack->BottomCommandState();
        if (!paused && startT >= 0 && t - startT > 15) {
            paused = true;
            commands->CommandStack->RunCommand([this] { commands->PerformPause(); });
        } else if (paused && pausedAt < 0 && bottom && bottom->State == TCommandState::Paused) {
            pausedAt = t;
        } else if (pausedAt >= 0 && continuedAt < 0 && t - pausedAt > 40) {
            continuedAt = t;
            commands->CommandStack->RunCommand([this] { commands->ContinueButtonClickTask(); });
        } else if (continuedAt >= 0 && streaming) {
            // The estimate as of the status read that made it: a busy computer may read the
            // status again before the display catches up.
            samples.push_back({commands->runRecord.jobClock.lastControllerMs() / 1000.0,
                               commands->runRecord.jobClock.remainingSeconds()});
            shownWhileRunning =
                shownWhileRunning || view.timeLeft.contains(QStringLiteral(" left, done at "));
        }
    });
    commands->actRunFileExecute();
    ASSERT_GT(continuedAt, 0) << "the pause never came";
    const double active = (endT - startT) - (continuedAt - pausedAt);
    ASSERT_GT(active, 120) << "the job is long enough to measure";
    // The pause is not counted: what ran is what the clock says ran (the ramps aside).
    EXPECT_NEAR(commands->runRecord.jobClock.elapsedSeconds(), active, 3.0);
    for (const double fraction : {0.25, 0.5, 0.75}) {
        const double t = startT + (continuedAt - pausedAt) + fraction * active;
        const auto at =
            std::min_element(samples.begin(), samples.end(), [t](const Sample &a, const Sample &b) {
                return std::abs(a.t - t) < std::abs(b.t - t);
            });
        ASSERT_NE(at, samples.end());
        const double truth = endT - at->t;
        EXPECT_NEAR(at->remaining, truth, 0.05 * truth) << "at " << fraction * 100 << " %";
        std::printf("time left at %.0f %%: shown %.1f s, truth %.1f s (%+.2f %%)\n", fraction * 100,
                    at->remaining, truth, 100.0 * (at->remaining - truth) / truth);
    }
    EXPECT_FALSE(commands->runRecord.jobClock.started()) << "the clock stops with the run";
    EXPECT_TRUE(shownWhileRunning) << "the operator sees the times while the job runs";
    EXPECT_TRUE(view.timeLeft.isEmpty()) << "no time left is shown once the job has ended";
}

namespace {

// Cuts between X 20 and 80 (the arc bulges to 80) and Y 10 and 50; the rapids reach further.
constexpr char FramedJob[] = "G21 G90\nG0 Z5\nG0 X150 Y120\nG0 X20 Y10\nG1 Z-1 F300\nG1 X60 Y10\n"
                             "G3 X60 Y50 I0 J20\nG1 X20 Y50\nG1 X20 Y10\nG0 Z5\nG0 X0 Y0\nM30\n";

} // namespace

TEST_F(RunExtrasTest, FramingTracesTheCuttingExtentsAtSafeHeightAndComesBack) {
    startForJobs();
    load(FramedJob);
    const TAxes start = position();
    const std::optional<std::array<double, 4>> box = commands->jobFrame().cuttingExtents();
    ASSERT_TRUE(box);
    EXPECT_NEAR((*box)[0], 20, 1e-6);
    EXPECT_NEAR((*box)[1], 80, 0.01);
    EXPECT_NEAR((*box)[2], 10, 1e-6);
    EXPECT_NEAR((*box)[3], 50, 1e-6);

    double minX = 1e9, maxX = -1e9, minY = 1e9, maxY = -1e9, lowestAway = 1e9;
    every([&] {
        const TAxes p = position();
        minX = std::min(minX, p[0]);
        maxX = std::max(maxX, p[0]);
        minY = std::min(minY, p[1]);
        maxY = std::max(maxY, p[1]);
        if (std::hypot(p[0] - start[0], p[1] - start[1]) > 0.01)
            lowestAway = std::min(lowestAway, p[2]);
    });
    commands->FrameClick(nullptr);
    EXPECT_TRUE(commands->jobFrame().frameStopText.isEmpty())
        << commands->jobFrame().frameStopText.toStdString();
    const double clearance = commands->machineMotion().getSafeHeightUp();
    EXPECT_GE(lowestAway, clearance - 0.001) << "the router travelled below the clearance height";
    // The frame never leaves the box (the start point aside) and reaches each of its sides.
    EXPECT_NEAR(maxX, 80, 0.05);
    EXPECT_NEAR(maxY, 50, 0.05);
    EXPECT_NEAR(minX, std::min(20.0, start[0]), 0.05);
    EXPECT_NEAR(minY, std::min(10.0, start[1]), 0.05);
    const TAxes end = position();
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(end[i], start[i], 0.001) << "back where it started, axis " << i;
}

TEST_F(RunExtrasTest, AFrameBeyondTheTravelEndsWithTheControllersWordAndMovesNoFurther) {
    startForJobs();
    // The load already says the job cannot fit; the frame is the operator's own look at it.
    dialogs->expect(QStringLiteral("beyond the machine's travel in X"), DialogButton::Ok,
                    QStringLiteral("Travel"));
    load("G21 G90\nG0 Z5\nG0 X10 Y10\nG1 Z-1 F300\nG1 X900 Y10\nG1 X10 Y10\nG0 Z5\nM30\n");
    dialogs->expect(QStringLiteral("Frame stopped:"), DialogButton::Ok, QStringLiteral("Frame"));
    commands->FrameClick(nullptr);
    EXPECT_TRUE(commands->jobFrame().frameStopText.startsWith(QStringLiteral("Frame stopped: ")))
        << commands->jobFrame().frameStopText.toStdString();
    EXPECT_TRUE(commands->jobFrame().frameStopText.contains(QStringLiteral("limit"), Qt::CaseInsensitive))
        << commands->jobFrame().frameStopText.toStdString();
    const TAxes stoppedAt = position();
    // The router stays on the travel's edge: nothing moves after the refusal, for two seconds of
    // the machine's time.
    ASSERT_TRUE(waitMachineMilliseconds(2000)) << "hung: the controller's clock stood still";
    commands->CommandStack->RunCommand([this] { commands->CommandStack->updateStatus(); });
    EXPECT_EQ(position(), stoppedAt);
    EXPECT_GE(stoppedAt[2], commands->machineMotion().getSafeHeightUp() - 0.001);
}

TEST_F(RunExtrasTest, TheDesktopIsKeptAwakeWhileTheJobRunsAndLetGoAfter) {
    startForJobs();
    auto inhibitor = std::make_unique<RecordingInhibitor>();
    RecordingInhibitor *seen = inhibitor.get();
    commands->sleepInhibitor = std::move(inhibitor);
    load(FramedJob, QStringLiteral("awake.tap"));
    dialogs->expect(QStringLiteral("Press OK to Begin Program"), DialogButton::Ok);
    bool heldWhileMoving = false;
    every([&] {
        if (status().MotionStreamIsRunInProgress != 0 && seen->held)
            heldWhileMoving = true;
    });
    commands->actRunFileExecute();
    EXPECT_TRUE(heldWhileMoving);
    EXPECT_EQ(seen->inhibits, 1);
    EXPECT_EQ(seen->releases, 1);
    EXPECT_FALSE(seen->held);
    EXPECT_TRUE(seen->lastReason.contains(QStringLiteral("awake.tap")));
}

TEST_F(RunExtrasTest, TheMachinePositionStaysWhereTheMachineIsWhenANewZeroIsSet) {
    startForJobs();
    commands->CommandStack->RunCommand([this] { commands->CommandStack->updateStatus(); });
    commands->RefreshStatusAndControls();
    const auto before = view.machinePosition;
    ASSERT_FALSE(before[0].isEmpty());
    commands->CommandStack->RunCommand([this] { commands->setPosition({12.5, -3, 7, 0}); });
    commands->RefreshStatusAndControls();
    EXPECT_EQ(view.coordinateText(0), QStringLiteral("12.500"));
    EXPECT_EQ(view.machinePosition, before) << "a new zero renamed the machine position";
    // A move moves both (the X and Y motors of this model count the other way: the sign must not show).
    commands->CommandStack->RunCommand([this] {
        commands->machineMotion().MoveToPositionWithDetails(20, {17.5, 1, 7, 0}, AxesMaskXYZ);
    });
    commands->RefreshStatusAndControls();
    EXPECT_EQ(view.coordinateText(0), QStringLiteral("17.500"));
    // Whole motor steps: within one step of the distance moved.
    EXPECT_NEAR(view.machinePosition[0].toDouble() - before[0].toDouble(), 5.0, 0.01);
    EXPECT_NEAR(view.machinePosition[1].toDouble() - before[1].toDouble(), 4.0, 0.01);
}

// ---- resuming ------------------------------------------------------------------------------------

namespace {

// Twenty slow cuts across the table, a minute and a half of machine time.
QByteArray longJob() {
    QByteArray job = "%\nG21 G90 G17\nG0 Z5\nG0 X10 Y10\nS12000 M3\nG1 Z-1 F600\n";
    for (int i = 0; i < 20; ++i)
        job += "G1 X" + QByteArray(i % 2 ? "10" : "110") + " Y" + QByteArray::number(10 + i * 5) + "\n";
    return job + "G0 Z5\nM5\nG0 X0 Y0\nM30\n%\n";
}

struct CompiledPoint {
    int line;
    std::array<double, 3> at;
};

// The compiled moves of `path`, as the controller would cut them.
std::vector<CompiledPoint> compiledPath(const QString &path) {
    QProcess compiler;
    compiler.start(QStringLiteral(KESTROW_BIN_DIR "/drovogcodecompiler"), {QStringLiteral("--path"), path});
    EXPECT_TRUE(compiler.waitForFinished(HangGuardMs));
    std::vector<CompiledPoint> points;
    for (const QByteArray &line : compiler.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> words = line.split(' ');
        if (words.size() != 6 || words[0] == "done")
            continue;
        points.push_back({words[0].toInt(), {words[2].toDouble(), words[3].toDouble(), words[4].toDouble()}});
    }
    return points;
}

double distanceToSegment(const std::array<double, 3> &p, const std::array<double, 3> &a,
                         const std::array<double, 3> &b) {
    std::array<double, 3> ab{}, ap{};
    double len2 = 0, dot = 0;
    for (int i = 0; i < 3; ++i) {
        ab[i] = b[i] - a[i];
        ap[i] = p[i] - a[i];
        len2 += ab[i] * ab[i];
        dot += ab[i] * ap[i];
    }
    const double t = len2 > 0 ? std::clamp(dot / len2, 0.0, 1.0) : 0.0;
    double d2 = 0;
    for (int i = 0; i < 3; ++i)
        d2 += (ap[i] - t * ab[i]) * (ap[i] - t * ab[i]);
    return std::sqrt(d2);
}

} // namespace

TEST_F(RunExtrasTest, AJobKilledMidwayIsOfferedAtTheNextStartAndResumesOnItsOwnPath) {
    const QString job = writeJob(QStringLiteral("long job.tap"), longJob());
    const JobJournal journal(storage.filePath(QStringLiteral("RunJournal.txt")));
    std::optional<JobJournalRecord> record;
    {
        // The first program runs in a process of its own, on a simulated machine of its own.
        const SimSettingsFile childSim("[Time]\nScale=20\n");
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QStringLiteral(KESTROW_BIN_DIR "/run_job_until_killed"), {storage.path(), job});
        ASSERT_TRUE(child.waitForStarted(HangGuardMs));
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < HangGuardMs) {
            record = journal.read();
            if (record && record->line >= 12)
                break;
            child.waitForFinished(20);
            ASSERT_EQ(child.state(), QProcess::Running) << "the job ended before it could be killed";
        }
        ASSERT_TRUE(record && record->line >= 12) << "no journal came";
        child.kill(); // SIGKILL: nothing of the program runs after this
        ASSERT_TRUE(child.waitForFinished(HangGuardMs));
    }
    record = journal.read();
    ASSERT_TRUE(record) << "the journal did not survive the kill";
    const int line = record->line;

    startProgram("", {}, 20);
    commands->getPreferences().MouseMovesOn = false;
    dialogs->expect(QStringLiteral("The job long job.tap stopped at line %1 of %2. Resume from there?")
                        .arg(line + 1)
                        .arg(record->lines),
                    DialogButton::Yes);
    dialogs->expect(QStringLiteral("Press OK to Begin Program"), DialogButton::Ok);
    std::vector<std::array<double, 3>> cut;
    bool ended = false;
    every([&] {
        if (jobStreamStarted(commands->RunState) && status().MotionStreamIsRunInProgress != 0) {
            const TAxes p = position();
            cut.push_back({p[0], p[1], p[2]});
        }
    });
    ASSERT_TRUE(commands->jobResume().offerResume());
    QElapsedTimer running;
    running.start();
    while (!ended && running.elapsed() < HangGuardMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        ended = commands->RunState == RunPhase::Idle && !cut.empty();
    }
    ASSERT_TRUE(ended) << "the resumed job did not run to its end";
    EXPECT_FALSE(journal.read()) << "a job that ended leaves no journal";

    // Every position of the resumed run lies on the job's own path from the resume line on.
    const std::vector<CompiledPoint> path = compiledPath(job);
    std::vector<std::pair<std::array<double, 3>, std::array<double, 3>>> segments;
    for (std::size_t i = 1; i < path.size(); ++i)
        if (path[i].line >= line + 1)
            segments.push_back({path[i - 1].at, path[i].at});
    ASSERT_FALSE(segments.empty());
    double worst = 0;
    for (const auto &p : cut) {
        double nearest = 1e9;
        for (const auto &[a, b] : segments)
            nearest = std::min(nearest, distanceToSegment(p, a, b));
        worst = std::max(worst, nearest);
    }
    EXPECT_LT(worst, 0.05) << "a resumed position left the job's path by " << worst << " mm";
    // And it began on the resume line itself, not at the job's beginning.
    EXPECT_LT(distanceToSegment(cut.front(), segments.front().first, segments.front().second), 0.05);
}

TEST_F(RunExtrasTest, AJobChangedSinceItStoppedIsNotResumed) {
    startForJobs();
    const QString job = writeJob(QStringLiteral("edited.tap"), longJob());
    const QFileInfo info(job);
    JobJournalRecord record;
    record.path = job;
    record.size = info.size();
    record.modified = info.lastModified();
    record.line = 10;
    record.lines = 30;
    const JobJournal journal = commands->jobResume().jobJournal();
    journal.write(record);
    writeJob(QStringLiteral("edited.tap"), longJob() + "(edited)\n");
    dialogs->expect(QStringLiteral("The job edited.tap stopped at line 11 of 30. Resume from there?"),
                    DialogButton::Yes);
    dialogs->expect(QStringLiteral("has changed or is gone since it stopped"), DialogButton::Ok);
    const TAxes before = position();
    EXPECT_FALSE(commands->jobResume().offerResume());
    EXPECT_TRUE(commands->RunFileWithPath.isEmpty()) << "the changed job was loaded";
    EXPECT_FALSE(journal.read());
    EXPECT_EQ(position(), before);
}

TEST_F(RunExtrasTest, RunFromLineStartsThereWithTheModalStateOfTheLinesBefore) {
    startForJobs();
    const QString job = load(longJob(), QStringLiteral("from line.tap"));
    hand->answerRunFromLine(15);
    dialogs->expect(QStringLiteral("Press OK to Begin Program"), DialogButton::Ok);
    std::optional<TAxes> firstCut;
    every([&] {
        if (!firstCut && jobStreamStarted(commands->RunState) && status().MotionStreamIsRunInProgress != 0)
            firstCut = position();
    });
    commands->RunFromLineClick();
    EXPECT_EQ(hand->lastRunFromLineQuestion.first, commands->NumberOfGCodeLines);
    ASSERT_TRUE(firstCut);
    // Line 15 is the ninth cut: from where the eighth ended to X110 Y50, at cutting depth.
    EXPECT_LT(
        distanceToSegment({(*firstCut)[0], (*firstCut)[1], (*firstCut)[2]}, {10, 45, -1}, {110, 50, -1}),
        0.05);
    EXPECT_LT((*firstCut)[0], 60) << "the run began part-way along the line";
    EXPECT_EQ(commands->RunState, RunPhase::Idle);
    // The file shown is still the operator's; the next ordinary run compiles it again.
    EXPECT_EQ(commands->RunFileWithPath, job);
    EXPECT_FALSE(commands->jobLoader().loadedJob.controllerHolds(job));
}
