// Loading and running a job on the virtual table, with stored points that fit the job (so nothing
// is probed): the transformed lines and "vTemp.tap", which file runs, the collection area and its
// border, the checks before a virtual run, and the mesh drawn over the toolpath.

#include "panel/ControlPanelCommands.h"
#include "core/CommandStack.h"
#include "core/Exceptions.h"
#include "gcode/KVX.h"
#include "gcode/ToolpathHooks.h"
#include "gcode/ToolpathPreview.h"
#include "gcode/ToolpathRenderer.h"
#include "settings/PreferencesObject.h"
#include "support/ProgramFixture.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

// A 100 × 50 mm outline cut 1 mm deep, then filler lines up to 100 lines in all.
QByteArray hundredLineJob() {
    QByteArray job = "G21 G90\nG0 Z5\nG0 X0 Y0\nG1 Z-1 F600\nG1 X100 Y0\nG1 X100 Y50\nG1 X0 Y50\nG1 X0 Y0\n"
                     "G0 Z5\n";
    for (int i = 9; i < 99; ++i)
        job += "(line " + QByteArray::number(i + 1) + ")\n";
    return job + "M30\n";
}

class VirtualRunTest : public ProgramFixture {
protected:
    void start(const QByteArray &values = "BorderSize=5\nCollectionArea=2\n") {
        startProgram({}, "[Values]\nDefaultUnit=1\nSafeHeightUp=10\nTouchPlateThickness=3\n" + values);
        commands->getPreferences().MouseMovesOn = false;
        TKVX::ensureGlobal().UnitSize = EuMillimeter;
        commands->UpdateUnits();
        commands->PromptToDetectTouchplate = false;
        ToolpathHooks hooks;
        commands->virtualTableSetup().addTransformHooks(hooks);
        view.preview()->setHooks(hooks);
        view.virtualView = true;
    }
    // Points stored as a collection over the area x0..x1 × y0..y1 would have left them.
    void storePoints(double x0, double y0, double x1, double y1) {
        const TVirtualAxes points{TAxes{x0, y0, 0, 0}, TAxes{x1, y0, 0.2, 0}, TAxes{x1, y1, 0.4, 0},
                                  TAxes{x0, y1, 0.2, 0}, TAxes{(x0 + x1) / 2, (y0 + y1) / 2, 0.3, 0}};
        QByteArray text;
        for (const TAxes &p : points)
            text += TKVX::ensureGlobal().FormatXyz(p, AxisText::Full).toLatin1() + "\r\n";
        QFile file(commands->virtualTableSetup().virtualPointsFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    // Loads as a run does: the stored points are taken without a question.
    QString loadReusingPoints(const QString &name, const QByteArray &job) {
        const QString path = writeJob(name, job);
        commands->RunWithLastFivePoints = true;
        commands->LoadGCodeFile(path);
        commands->RunWithLastFivePoints = false;
        return path;
    }
    static int linesOf(const QString &path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? static_cast<int>(file.readAll().count("\r\n")) : -1;
    }
};

TEST_F(VirtualRunTest, AHundredLineJobGivesAHundredLineViewAndWorkingFile) {
    start();
    // The cut is 100 × 50; a 5 mm border fits in X only (2 × 5 is not below a fifth of 50).
    storePoints(5, 0, 95, 50);
    const QString job = loadReusingPoints(QStringLiteral("outline.tap"), hundredLineJob());
    ToolpathPreview &preview = *view.preview();
    ASSERT_TRUE(commands->virtualTableSetup().virtualTable.setupComplete);
    EXPECT_EQ(hand->touchPlateWindows, 0);
    EXPECT_EQ(commands->virtualTableSetup().virtualLines.count(), 100);
    EXPECT_EQ(linesOf(commands->virtualTableSetup().virtualWorkingFile()), 100);
    EXPECT_EQ(commands->RunFileWithPath, commands->virtualTableSetup().virtualWorkingFile());
    EXPECT_EQ(commands->virtualTableSetup().virtualLines.lines()[4],
              QStringLiteral("G01 X100.0000 Y0.0000 Z-0.7778"));

    // A redraw reads the file again and adds nothing.
    preview.FastDisplay();
    EXPECT_EQ(commands->virtualTableSetup().virtualLines.count(), 100);

    // Unticked, the job itself runs again.
    view.virtualView = false;
    commands->VirtualViewClick();
    EXPECT_EQ(commands->RunFileWithPath, job);
}

TEST_F(VirtualRunTest, TickingAgainOffersTheWorkingFileUntilTheRunLimitAsksForANewCollection) {
    start();
    storePoints(5, 0, 95, 50);
    const QString job = loadReusingPoints(QStringLiteral("outline.tap"), hundredLineJob());
    ASSERT_TRUE(commands->virtualTableSetup().virtualTable.fileCreated);
    view.virtualView = false;
    commands->VirtualViewClick();
    ASSERT_EQ(commands->RunFileWithPath, job);

    // No limit: the working file of this job is offered again, and "No" runs it as it is.
    view.virtualView = true;
    dialogs->expect(QStringLiteral("Do you want to reload the file?"), DialogButton::No,
                    QStringLiteral("Virtual"));
    commands->VirtualViewClick();
    EXPECT_EQ(commands->RunFileWithPath, commands->virtualTableSetup().virtualWorkingFile());
    EXPECT_TRUE(commands->virtualTableSetup().virtualTable.setupComplete);

    // A limit of one run, reached: the job is loaded and set up again without a question.
    view.virtualView = false;
    commands->VirtualViewClick();
    view.virtualView = true;
    commands->getPreferences().VirtualLimit = 1;
    commands->getPreferences().VirtualCounter = 1;
    commands->RunWithLastFivePoints = true;
    commands->VirtualViewClick();
    commands->RunWithLastFivePoints = false;
    EXPECT_EQ(commands->RunFileWithPath, commands->virtualTableSetup().virtualWorkingFile());
    EXPECT_EQ(commands->getPreferences().VirtualCounter, 0) << "a new set-up starts the count again";
}

TEST_F(VirtualRunTest, WithoutAReadyMeshNoWorkingFileIsWrittenAndTheJobDoesNotRunInItsPlace) {
    start("CollectionArea=-1\n");
    const QString job = writeJob(QStringLiteral("outline.tap"), hundredLineJob());
    commands->LoadGCodeFile(job);
    EXPECT_FALSE(commands->virtualTableSetup().virtualTable.setupComplete);
    EXPECT_EQ(commands->virtualTableSetup().virtualLines.count(), 0)
        << "the passes hand no line to the virtual view";
    EXPECT_FALSE(QFile::exists(commands->virtualTableSetup().virtualWorkingFile()));
    EXPECT_EQ(commands->RunFileWithPath, job);

    // A virtual run needs the corrected copy: it stops with a message instead of cutting the job as
    // it stands. With nothing probed there is no area to ask about.
    dialogs->expect(QStringLiteral("The virtual table is not set up for outline.tap"));
    commands->actRunFileExecute();
    EXPECT_NE(commands->getPreferences().CurrentFileTemp, job) << "the job went to the controller";
    EXPECT_EQ(drovoSimOutputPins() & 32, 0);
}

TEST_F(VirtualRunTest, AFailedLoadOrPassLeavesNoWorkingFile) {
    start();
    storePoints(5, 0, 95, 50);
    loadReusingPoints(QStringLiteral("outline.tap"), hundredLineJob());
    ASSERT_TRUE(QFile::exists(commands->virtualTableSetup().virtualWorkingFile()));

    // Passes that failed write nothing, and the working file of before is gone.
    commands->virtualTableSetup().writeVirtualWorkingFile(false);
    EXPECT_FALSE(QFile::exists(commands->virtualTableSetup().virtualWorkingFile()));

    loadReusingPoints(QStringLiteral("outline.tap"), hundredLineJob());
    ASSERT_TRUE(QFile::exists(commands->virtualTableSetup().virtualWorkingFile()));
    // A job the reader refuses: the load fails with its error, nothing is armed.
    QByteArray broken = hundredLineJob();
    broken.replace("(line 50)", "G1 XY1");
    const QString path = writeJob(QStringLiteral("broken.tap"), broken);
    try {
        commands->LoadGCodeFile(path);
        ADD_FAILURE() << "the load succeeded";
    } catch (const Exception &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("line 50"))) << e.message().toStdString();
    }
    EXPECT_TRUE(commands->RunFileWithPath.isEmpty());
    EXPECT_FALSE(QFile::exists(commands->virtualTableSetup().virtualWorkingFile()));
}

TEST_F(VirtualRunTest, TheCollectionAreaKeepsABorderOnlyWhereItFits) {
    const struct {
        const char *name;
        QByteArray values;
        std::array<double, 4> area; // x0 y0 x1 y1 the stored points must lie on to be taken
    } cases[] = {
        // 600 × 400 with 25: 50 < 120 and 50 < 80, a border all round.
        {"25 mm border", "BorderSize=25\nCollectionArea=2\n", {25, 25, 575, 375}},
        // With 50: 100 < 120 keeps it in X; 100 is not below 80, so Y keeps none.
        {"50 mm border", "BorderSize=50\nCollectionArea=2\n", {50, 0, 550, 400}},
        // The material: every move counts, the rapids to (-10, -10) too.
        {"the material", "BorderSize=0\nCollectionArea=1\n", {-10, -10, 600, 400}},
    };
    const QByteArray job =
        "G0 Z5\nG0 X-10 Y-10\nG0 X0 Y0\nG1 Z-1 F600\nG1 X600 Y0\nG1 X600 Y400\nG1 X0 Y400\n"
        "G1 X0 Y0\nG0 Z5\n";
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        start(c.values);
        storePoints(c.area[0], c.area[1], c.area[2], c.area[3]);
        // As big as the table and zeroed where it stands: the load also says it cannot fit.
        dialogs->expect(QStringLiteral("beyond the machine's travel"), DialogButton::Ok,
                        QStringLiteral("Travel"));
        loadReusingPoints(QStringLiteral("big.tap"), job);
        EXPECT_TRUE(commands->virtualTableSetup().virtualTable.setupComplete)
            << "the stored points fit the area";
        EXPECT_EQ(hand->touchPlateWindows, 0);
        TearDown();
    }
}

TEST_F(VirtualRunTest, AJobWithoutExtentsIsRefusedForCollection) {
    start();
    dialogs->expect(QStringLiteral("System is unable to read the header and values of this file."),
                    DialogButton::Ok, QStringLiteral("/!\\ Unable to do Virtual Collection"));
    commands->LoadGCodeFile(writeJob(QStringLiteral("plunge.tap"), "G0 Z5\nG1 Z-1 F100\nG0 Z5\n"));
    EXPECT_FALSE(commands->virtualTableSetup().virtualTable.setupComplete);
    EXPECT_EQ(hand->touchPlateWindows, 0);
}

TEST_F(VirtualRunTest, ZeroCornerIsAskedWhenTheFileDoesNotSayIt) {
    start("CollectionArea=-1\n");
    commands->LoadGCodeFile(writeJob(QStringLiteral("outline.tap"), hundredLineJob()));
    view.preview()->ZeroLocation = NoZero;
    dialogs->expect(QStringLiteral("Is the Zero point in the front left corner?"), DialogButton::No);
    dialogs->expect(QStringLiteral("Is the Zero point in the center?"), DialogButton::Yes);
    commands->virtualTableSetup().setVirtualAxes();
    EXPECT_EQ(commands->virtualTableSetup().ZeroLocation, ZeroCenter);
    EXPECT_EQ(commands->Origin, QStringLiteral("Center"));
    EXPECT_TRUE(view.virtualView);

    for (const char *corner :
         {"front left corner", "center", "front right corner", "rear left corner", "rear right corner"})
        dialogs->expect(QStringLiteral("Is the Zero point in the %1?").arg(QLatin1String(corner)),
                        DialogButton::No);
    dialogs->expect(QStringLiteral("Your Zero point is not compatible with this code."), DialogButton::Abort);
    commands->virtualTableSetup().setVirtualAxes();
    EXPECT_FALSE(view.virtualView) << "the Virtual box is cleared";
}

TEST_F(VirtualRunTest, AJobBeyondTheProbedAreaIsToldBeforeTheRun) {
    start();
    storePoints(5, 0, 95, 50);
    loadReusingPoints(QStringLiteral("outline.tap"), hundredLineJob());
    ASSERT_TRUE(commands->virtualTableSetup().virtualTable.setupComplete);
    // Within the border: nothing to say.
    EXPECT_TRUE(commands->virtualTableSetup().virtualAreaCoversJob());
    // The mesh made smaller on the right: the job reaches 17 mm past it.
    commands->virtualTableSetup().fiveAxes[PointFrontRight][0] = 83;
    commands->virtualTableSetup().fiveAxes[PointTopRight][0] = 83;
    commands->virtualTableSetup().UpdateTriangles();
    dialogs->expect(
        QStringLiteral(
            "The job reaches 17.0 mm beyond the probed area on the right. Probe again over the whole job?"),
        DialogButton::No);
    EXPECT_TRUE(commands->virtualTableSetup().virtualAreaCoversJob()) << "the operator chose to run as it is";

    // No probed area (every point at the origin): there is nothing to reach beyond, and no question.
    commands->Triangles.Update(TTriangles::getVirtualAxesOfZero(TAxes{}));
    EXPECT_TRUE(commands->virtualTableSetup().virtualAreaCoversJob());
}

TEST_F(VirtualRunTest, ThePreviewDrawsTheMeshWhileTheTableIsOn) {
    start();
    storePoints(5, 0, 95, 50);
    loadReusingPoints(QStringLiteral("outline.tap"), hundredLineJob());
    ToolpathPreview &preview = *view.preview();
    const auto meshPixelsNear = [&](double x, double y) {
        const QImage &image = preview.Bitmap();
        const int cx = ToolpathRenderer::nearest(preview.renderer().CalcX(x));
        const int cy = ToolpathRenderer::nearest(preview.renderer().CalcY(y));
        int count = 0;
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx)
                if (image.valid(cx + dx, cy + dy) &&
                    image.pixelColor(cx + dx, cy + dy) == ToolpathRenderer::MeshColor)
                    ++count;
        return count;
    };
    // The centre point, where no toolpath runs.
    EXPECT_GT(meshPixelsNear(50, 25), 0);
    commands->VirtualZeroOn = false;
    preview.FastDisplay();
    EXPECT_EQ(meshPixelsNear(50, 25), 0);
}

} // namespace
