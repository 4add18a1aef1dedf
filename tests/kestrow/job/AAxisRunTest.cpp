// Rotary jobs on the simulated machine: the job bent onto the lathe's line is the file that runs,
// A turns in degrees with and without X, a pause holds it, and nothing runs without the lathe's
// ends or from a load that failed.

#include "support/ProgramFixture.h"

#include "core/Exceptions.h"
#include "gcode/ToolpathHooks.h"
#include "gcode/ToolpathPreview.h"
#include "transforms/TransformedLines.h"

#include <QFile>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

namespace {

// A-only and mixed X/A feed moves; a line without A keeps the A in force.
constexpr char RotaryJob[] = "G21 G90\nG0 Z5\nG0 X0 Y0 A0\nG1 Z-1 F600\nG1 A90 F3000\nG1 X20 A180 F600\n"
                             "G1 Y1 Z-1.5\nG1 X40 A360\nG0 Z5\nM30\n";

class AAxisRunTest : public ProgramFixture {
protected:
    void SetUp() override {
        startForJobs();
        // The passes feed the transforms and write the working files, as the main window wires them.
        ToolpathHooks hooks;
        commands->virtualTableSetup().addTransformHooks(hooks);
        view.preview()->setHooks(hooks);
        view.fourthAxis = true;
    }
    // The lathe along X on the deck, its ends as probed, and the A axis switched on as the box does.
    void setUpLathe() {
        TPreferencesObject &prefs = commands->getPreferences();
        prefs.DefaultUnit = EuMillimeter;
        prefs.RouterMountPosition = QStringLiteral("Vertical (Top-Down)");
        prefs.LatheAlignment = QStringLiteral("Left to Right (along X)");
        // A cylinder whose turn is longer than the job: the picture's extents are then not the file's.
        prefs.LatheChuckRadius = 25;
        commands->LineAAxis.setPivotPoint({0, 0, 0, 0});
        commands->LineAAxis.setEndPoint({100, 0, 0, 0});
        commands->AAxisClick();
        ASSERT_TRUE(commands->AAxisOn);
        commands->CommandStack->RunCommand([this] { commands->setOffset(TAxes{0, 0, 20, 0}); });
    }
    QString workingFile() const { return storage.filePath(QStringLiteral("wTemp.tap")); }
    QStringList workingLines() const {
        QFile f(workingFile());
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    }
};

TEST_F(AAxisRunTest, TheBentJobRunsToItsEndTurningA) {
    setUpLathe();
    const QString job = writeJob(QStringLiteral("rotary-job.tap"), RotaryJob);
    commands->LoadGCodeFile(job);
    ASSERT_EQ(commands->RunFileWithPath, workingFile()) << "the bent copy is the file that runs";
    const QStringList lines = workingLines();
    ASSERT_EQ(lines.size(), 10);
    EXPECT_EQ(lines, commands->rotaryAxis().aAxisLines.lines()) << "the viewer shows the file that runs";
    EXPECT_EQ(lines[6].toStdString(), "G01 X20.0000 Y0.0000 Z-1.5000 A180.0000") << "modal A kept";

    dialogs->expect(QStringLiteral("Press OK to Begin Program"), DialogButton::Ok);
    double largestA = 0;
    auto *poll = new QTimer(commands.get());
    QObject::connect(poll, &QTimer::timeout, commands.get(), [&] {
        if (jobStreamStarted(commands->RunState))
            largestA = std::max(largestA, commands->CommandStack->getPosition()[3]);
    });
    poll->start(5);
    commands->actRunFileExecute();
    poll->stop();
    EXPECT_EQ(commands->RunState, RunPhase::Idle);
    EXPECT_EQ(commands->CommandStack->Status.MotionStreamIsRunInProgress, 0);
    EXPECT_GT(largestA, 300) << "A turned in degrees during the run";
    const TAxes end = commands->CommandStack->getPosition();
    EXPECT_NEAR(end[0], commands->runOffset[0], 0.01);
    EXPECT_GE(end[2], commands->runOffset[2] - 0.01) << "parked over the start, never below it";
    EXPECT_NEAR(end[3], commands->runOffset[3], 0.01) << "back at the start, A included";
}

// Regression: the bent copy was reused while the controller held it, so a setting changed after a
// run (Mirror Image here) was not applied and A turned the old way. And a job loaded as its bent
// copy was not remembered as the last file.
TEST_F(AAxisRunTest, ASettingChangedAfterARunBendsTheNextRunAnew) {
    setUpLathe();
    const QString job = writeJob(QStringLiteral("rotary-job.tap"), RotaryJob);
    commands->LoadGCodeFile(job);
    ASSERT_EQ(commands->RunFileWithPath, workingFile());
    EXPECT_EQ(commands->getPreferences().CurrentFileTap, job) << "the job loaded is the last file";

    // The lowest and highest A of one run.
    const auto turns = [this] {
        dialogs->expect(QStringLiteral("Press OK to Begin Program"), DialogButton::Ok);
        std::pair<double, double> range{1e9, -1e9};
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, commands.get(), [&] {
            if (!jobStreamStarted(commands->RunState))
                return;
            const double a = commands->CommandStack->getPosition()[3];
            range = {std::min(range.first, a), std::max(range.second, a)};
        });
        poll.start(5);
        commands->actRunFileExecute();
        EXPECT_EQ(commands->RunState, RunPhase::Idle);
        return range;
    };
    const auto [lowest, highest] = turns();
    EXPECT_GT(highest, 300);
    EXPECT_GT(lowest, -1);

    commands->getPreferences().AAxisMirrorImage = true;
    const auto [mirroredLowest, mirroredHighest] = turns();
    EXPECT_LT(mirroredLowest, -300) << "A turns the mirrored way";
    EXPECT_LT(mirroredHighest, 1);
}

TEST_F(AAxisRunTest, APauseHoldsTheTurnAndContinueFinishes) {
    setUpLathe();
    commands->LoadGCodeFile(writeJob(QStringLiteral("rotary-job.tap"), RotaryJob));
    dialogs->expect(QStringLiteral("Press OK to Begin Program"), DialogButton::Ok);
    bool paused = false;
    double heldA = -1, laterA = -2;
    auto *poll = new QTimer(commands.get());
    QObject::connect(poll, &QTimer::timeout, commands.get(), [&] {
        const TAxes p = commands->CommandStack->getPosition();
        if (!paused && jobStreamStarted(commands->RunState) && p[3] > 45) {
            paused = true;
            commands->CommandStack->RunCommand([this] { commands->PerformPause(); });
        } else if (paused && heldA < 0 && commands->CommandStack->Status.IsPaused) {
            heldA = p[3];
            QTimer::singleShot(200, commands.get(), [&] {
                laterA = commands->CommandStack->getPosition()[3];
                commands->CommandStack->RunCommand([this] { commands->ContinueButtonClickTask(); });
            });
        }
    });
    poll->start(5);
    commands->actRunFileExecute();
    poll->stop();
    ASSERT_TRUE(paused);
    EXPECT_NEAR(laterA, heldA, 0.01) << "nothing turns while paused";
    EXPECT_EQ(commands->RunState, RunPhase::Idle);
}

TEST_F(AAxisRunTest, NothingLoadsOrRunsWithoutTheLathesEnds) {
    commands->machineMotion().recomputeModeFlags();
    ASSERT_TRUE(commands->AAxisOn);
    dialogs->expect(QStringLiteral("Lathe End Points must be set before AAxis file can be loaded!"));
    commands->LoadGCodeButtonClickTask();
    dialogs->expect(QStringLiteral("A Axis Setup did not complete correctly. You must set your chuck points "
                                   "before you can run."));
    commands->actRunFileExecute();
    EXPECT_EQ(commands->RunState, RunPhase::Idle);
}

TEST_F(AAxisRunTest, AFailedLoadLeavesNoWorkingFileAndNothingRuns) {
    setUpLathe();
    const QString job = writeJob(QStringLiteral("rotary-job.tap"), RotaryJob);
    commands->LoadGCodeFile(job);
    ASSERT_TRUE(QFile::exists(workingFile()));
    // Drawn passes that stopped part-way: the view holds the lines up to the failure only.
    commands->rotaryAxis().writeAAxisWorkingFile(false);
    EXPECT_FALSE(QFile::exists(workingFile())) << "a truncated job must never be left to run";
    EXPECT_FALSE(commands->rotaryAxis().AAxisFileCreated);

    commands->LoadGCodeFile(job);
    ASSERT_TRUE(QFile::exists(workingFile()));
    // The reader stops at a coordinate no machine reaches, half-way through the file.
    const QString broken = writeJob(QStringLiteral("broken-job.tap"),
                                    "G21 G90\nG0 Z5\nG1 X10 A90 F600\nG1 X99999999 A180\nG1 X20 A270\nM30\n");
    EXPECT_THROW(commands->LoadGCodeFile(broken), Exception);
    EXPECT_FALSE(QFile::exists(workingFile())) << "the earlier job's working file is gone too";
    EXPECT_TRUE(commands->RunFileWithPath.isEmpty());
    // The run reads the job again and stops with the reader's error; nothing was started.
    dialogs->expect(QStringLiteral("Press OK to move back to start position"), DialogButton::Cancel)
        .expect(QStringLiteral("line 4"));
    commands->actRunFileExecute();
    EXPECT_EQ(commands->CommandStack->Status.MotionStreamIsRunInProgress, 0);
    EXPECT_FALSE(QFile::exists(workingFile()));
    EXPECT_EQ(commands->RunState, RunPhase::Idle);
}

} // namespace
