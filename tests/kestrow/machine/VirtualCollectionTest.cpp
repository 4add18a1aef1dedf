// The virtual table on the simulated machine: the five points probed over a tilted work surface,
// the mesh, the surface as Z origin, the corrected working file, and a run of it that cuts at the
// same depth below the surface everywhere; what a collection does when it cannot finish.

#include "panel/ControlPanelCommands.h"
#include "core/CommandStack.h"
#include "gcode/KVX.h"
#include "gcode/ToolpathHooks.h"
#include "gcode/ToolpathPreview.h"
#include "settings/PreferencesObject.h"
#include "support/ProgramFixture.h"

#include <QFile>
#include <QTimer>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Physical millimetres of the simulated workpiece (see SimSettings): its top's height at the
// centre (300, 200), its slopes and one round bump.
struct Surface {
    double top = -100, tiltX = 0, tiltY = 0;
    double bumpX = 0, bumpY = 0, bumpRadius = 1, bumpHeight = 0;
    double at(double x, double y) const {
        double z = top + tiltX * (x - 300) + tiltY * (y - 200);
        const double d2 = (x - bumpX) * (x - bumpX) + (y - bumpY) * (y - bumpY);
        if (bumpHeight != 0 && d2 < 9 * bumpRadius * bumpRadius)
            z += bumpHeight * std::exp(-d2 / (2 * bumpRadius * bumpRadius));
        return z;
    }
    QByteArray ini() const {
        QByteArray text = "[Workpiece]\nTop=" + QByteArray::number(top) +
                          "\nTiltX=" + QByteArray::number(tiltX) + "\nTiltY=" + QByteArray::number(tiltY) +
                          "\n";
        if (bumpHeight != 0)
            text += "Bumps=" + QByteArray::number(bumpX) + " " + QByteArray::number(bumpY) + " " +
                    QByteArray::number(bumpRadius) + " " + QByteArray::number(bumpHeight) + "\n";
        return text;
    }
};

// The job's origin on the machine (physical X, Y), and the job: a pocket outline and one pass
// across the middle, 1 mm deep, over 200 × 100 mm.
constexpr double OriginX = 180, OriginY = 130;
constexpr double JobDepth = 1.0;
// The probed surface reads this much above Z 0 (the touch plate's zero, see setAxisToZero).
constexpr double ProbedSurface = 0.2999;
constexpr char Job[] = "G21 G90\nG0 Z5\nG0 X0 Y0\nG1 Z-1 F600\nG1 X200 Y0\nG1 X200 Y100\nG1 X0 Y100\n"
                       "G1 X0 Y50\nG1 X200 Y50\nG0 Z5\nM30\n";
constexpr int JobLines = 11;

class VirtualCollectionTest : public ProgramFixture {
protected:
    void start(const Surface &surface) {
        m_surface = surface;
        startProgram(surface.ini(), "[Values]\nDefaultUnit=1\nSafeHeightUp=10\nTouchPlateThickness=3\n"
                                    "ProbeMaxTravel=101.6\nBorderSize=5\nCollectionArea=2\n");
        commands->getPreferences().MouseMovesOn = false;
        TKVX::ensureGlobal().UnitSize = EuMillimeter;
        commands->UpdateUnits();
        ToolpathHooks hooks;
        commands->virtualTableSetup().addTransformHooks(hooks);
        view.preview()->setHooks(hooks);
        // The job's zero in X and Y where the operator put it; Z is the collection's to set.
        task([&] { commands->MoveToPosition({OriginX - 300, OriginY - 200, 0, 0}); });
        task([&] { commands->machineMotion().setCoordinateToZero(AxesMaskXY); });
        view.virtualView = true;
    }
    void task(const std::function<void()> &work) { stack->RunCommand(work); }
    // Where the bit is on the machine: the step counters do not follow a renamed position.
    TAxes physical() const {
        const TStatusStructure &s = stack->Status;
        TAxes p{};
        for (int i = 0; i < 3; ++i)
            p[i] = s.RawPositionInSteps[i] / commands->drovoConfiguration.StepsPerUnit[i];
        return p;
    }
    // Physical minus reported, now.
    TAxes shift() {
        stack->updateStatus();
        const TAxes p = physical();
        const TAxes r = stack->getPosition();
        return {p[0] - r[0], p[1] - r[1], p[2] - r[2], 0};
    }
    // Plans the five touch-plate windows (the plate between bit and surface) and the reminder
    // after the centre, then loads the job with the box ticked.
    void collectWhileLoading() {
        for (int i = 0; i < 5; ++i)
            hand->answerTouchPlate(TouchPlateAnswer::Yes);
        dialogs->expect(QStringLiteral("Please remove the Touch Plate."));
        commands->LoadGCodeFile(writeJob(QStringLiteral("pocket.tap"), Job));
    }
    // The largest difference between the cut depth below the surface and the depth asked for,
    // along every cutting move of the working file, in steps of 0.5 mm.
    double largestDepthError(const TAxes &toPhysical) {
        QFile file(commands->virtualTableSetup().virtualWorkingFile());
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"));
        TAxes at{0, 0, 0, 0};
        double worst = 0;
        for (const QString &line : lines) {
            if (!line.startsWith(QStringLiteral("G0")))
                continue;
            TAxes to = at;
            for (const QString &word : line.split(u' ')) {
                const int axis = word.startsWith(u'X')   ? 0
                                 : word.startsWith(u'Y') ? 1
                                 : word.startsWith(u'Z') ? 2
                                                         : -1;
                if (axis >= 0)
                    to[static_cast<std::size_t>(axis)] = word.mid(1).toDouble();
            }
            const bool cutting = line.startsWith(QStringLiteral("G01"));
            const double length = std::hypot(to[0] - at[0], to[1] - at[1]);
            const int steps = std::max(1, static_cast<int>(length / 0.5));
            for (int k = 0; cutting && k <= steps; ++k) {
                const double t = double(k) / steps;
                const double x = at[0] + t * (to[0] - at[0]) + toPhysical[0];
                const double y = at[1] + t * (to[1] - at[1]) + toPhysical[1];
                const double z = at[2] + t * (to[2] - at[2]) + toPhysical[2];
                // Below the surface only once the plunge is down.
                if (k == 0 && to[0] == at[0] && to[1] == at[1])
                    continue;
                const double depth = m_surface.at(x, y) - z;
                worst = std::max(worst, std::abs(depth - (JobDepth + ProbedSurface)));
            }
            at = to;
        }
        return worst;
    }

    Surface m_surface;
};

TEST_F(VirtualCollectionTest, CollectsOverATiltedSurfaceAndTheVirtualRunKeepsItsDepth) {
    start({-100, 0.01, -0.01});
    collectWhileLoading();

    // Five points, front left first, centre last; the mesh written down; the file corrected.
    EXPECT_EQ(hand->touchPlateWindows, 5);
    EXPECT_TRUE(commands->virtualTableSetup().virtualTable.setupComplete);
    EXPECT_EQ(commands->RunFileWithPath, commands->virtualTableSetup().virtualWorkingFile());
    QFile points(commands->virtualTableSetup().virtualPointsFile());
    ASSERT_TRUE(points.open(QIODevice::ReadOnly));
    EXPECT_EQ(points.readAll().count("\r\n"), 5);
    EXPECT_EQ(commands->virtualTableSetup().virtualLines.count(), JobLines);
    const TVirtualAxes &mesh = commands->Triangles.VirtualAxes();
    // The area of the cutting moves less the 5 mm border.
    EXPECT_NEAR(mesh[PointFrontLeft][0], 5, 1e-9);
    EXPECT_NEAR(mesh[PointFrontLeft][1], 5, 1e-9);
    EXPECT_NEAR(mesh[PointTopRight][0], 195, 1e-9);
    EXPECT_NEAR(mesh[PointTopRight][1], 95, 1e-9);
    EXPECT_NEAR(mesh[PointCenter][0], 100, 1e-9);
    // Levelled at the origin: the centre stands 100 × 0.01 - 50 × 0.01 = 0.5 mm higher.
    EXPECT_NEAR(mesh[PointCenter][2], 0.5, 0.005);
    EXPECT_NEAR(commands->Triangles.getVirtualGCode(0, 0), 0, 1e-9);
    // The collection window shows all five, the one nearest the origin marked.
    for (const auto &p : commands->virtualTableSetup().virtualPanel.points())
        EXPECT_TRUE(p.ready);
    EXPECT_TRUE(commands->virtualTableSetup().virtualPanel.points()[PointFrontLeft].text.startsWith(u'*'));
    EXPECT_FALSE(commands->virtualTableSetup().virtualPanel.points()[PointCenter].text.startsWith(u'*'));

    // The surface at the job's origin reads 0.2999; the router waits above X 0, Y 0.
    const TAxes toPhysical = shift();
    EXPECT_NEAR(m_surface.at(OriginX, OriginY) - toPhysical[2], ProbedSurface, 0.005);
    const TAxes here = stack->getPosition();
    EXPECT_NEAR(here[0], 0, 0.01);
    EXPECT_NEAR(here[1], 0, 0.01);
    EXPECT_NEAR(here[2], 10 + mesh[PointCenter][2], 0.01);

    const double fileError = largestDepthError(toPhysical);
    EXPECT_LT(fileError, 0.05);

    // The run: the stored points are taken again without a question, the working file runs.
    double worstSeen = 0;
    int cuttingSamples = 0;
    QTimer sampler;
    sampler.setInterval(3);
    QObject::connect(&sampler, &QTimer::timeout, commands.get(), [&] {
        if (!jobStreamStarted(commands->RunState))
            return;
        const TAxes p = physical();
        const double depth = m_surface.at(p[0], p[1]) - p[2];
        // The plunge at the origin and the way out at (200, 50) pass through every depth.
        const bool plungeOrRetract = std::hypot(p[0] - OriginX, p[1] - OriginY) < 0.5 ||
                                     std::hypot(p[0] - OriginX - 200, p[1] - OriginY - 50) < 0.5;
        if (depth > 0.5 && !plungeOrRetract) {
            ++cuttingSamples;
            worstSeen = std::max(worstSeen, std::abs(depth - (JobDepth + ProbedSurface)));
        }
    });
    sampler.start();
    dialogs->expect(QStringLiteral("Press OK to Begin Program"), DialogButton::Ok);
    commands->actRunFileExecute();
    sampler.stop();
    EXPECT_EQ(commands->RunState, RunPhase::Idle);
    EXPECT_EQ(commands->getPreferences().CurrentFileTemp, commands->virtualTableSetup().virtualWorkingFile())
        << "the corrected copy ran";
    EXPECT_GT(cuttingSamples, 20) << "the sampler saw the cut";
    EXPECT_LT(worstSeen, 0.05);
    RecordProperty("tilted_depth_error_mm",
                   QString::number(std::max(worstSeen, fileError), 'g', 3).toStdString());
}

struct NewZeroCase {
    const char *name;
    void (*zeroX)(TControlPanelCommands &);
};

class VirtualNewZeroTest : public VirtualCollectionTest, public ::testing::WithParamInterface<NewZeroCase> {};

// Regression: a new X zero unticks Virtual, but the program's own untick sent no click (and the
// key did not untick at all), so the corrected copy stayed the file to run and Run did not load
// again: the old corrected file cut at the new origin while the screen showed the plain job.
TEST_P(VirtualNewZeroTest, UnticksVirtualAndTheNextRunCutsThePlainJob) {
    start({-100, 0.01, -0.01});
    collectWhileLoading();
    const QString job = commands->GCodeFileNameWithPath;
    ASSERT_EQ(commands->RunFileWithPath, commands->virtualTableSetup().virtualWorkingFile());
    dialogs->expect(QStringLiteral("Press OK to Begin Program"), DialogButton::Ok);
    commands->actRunFileExecute();
    ASSERT_EQ(commands->getPreferences().CurrentFileTemp, commands->virtualTableSetup().virtualWorkingFile());

    commands->RefreshStatusAndControls();
    GetParam().zeroX(*commands);
    EXPECT_FALSE(view.virtualView) << "a new zero unticks Virtual";
    EXPECT_FALSE(commands->VirtualZeroOn);
    EXPECT_EQ(commands->RunFileWithPath.toStdString(), job.toStdString())
        << "the job shown is the job that runs";

    // The plain job cuts at one height: the corrected copy would follow the tilt by millimetres.
    double lowest = 1e9, highest = -1e9;
    QTimer sampler;
    sampler.setInterval(3);
    QObject::connect(&sampler, &QTimer::timeout, commands.get(), [&] {
        if (!jobStreamStarted(commands->RunState))
            return;
        const TAxes p = stack->getPosition();
        if (p[2] < -JobDepth + 0.01) {
            lowest = std::min(lowest, physical()[2]);
            highest = std::max(highest, physical()[2]);
        }
    });
    sampler.start();
    dialogs->expect(QStringLiteral("Press OK to Begin Program"), DialogButton::Ok);
    commands->actRunFileExecute();
    sampler.stop();
    EXPECT_EQ(commands->getPreferences().CurrentFileTemp.toStdString(), job.toStdString())
        << "the controller was given the plain job";
    ASSERT_LT(lowest, highest + 1e-9) << "the sampler saw the cut";
    EXPECT_LT(highest - lowest, 0.05) << "the cut followed the tilt: the corrected copy ran";
}

INSTANTIATE_TEST_SUITE_P(Roads, VirtualNewZeroTest,
                         ::testing::Values(NewZeroCase{"ZeroXButton",
                                                       [](TControlPanelCommands &c) {
                                                           c.ZeroButtonClick(AxesMaskX);
                                                       }},
                                           NewZeroCase{"XZeroKey",
                                                       [](TControlPanelCommands &c) {
                                                           THotKeysRec &keys = c.getPreferences().HotKeysInfo;
                                                           keys.XZero1 = 0x2000 | 'X'; // Shift+X
                                                           c.CheckShortCut('X', 0x2000, false);
                                                       }}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(VirtualCollectionTest, OverABumpTheFivePointsCannotFollowTheSurface) {
    // A 0.4 mm bump of 20 mm radius between the probed points: the mesh sees only its flank.
    Surface bumpy{-100, 0.005, 0};
    bumpy.bumpX = OriginX + 150;
    bumpy.bumpY = OriginY + 25;
    bumpy.bumpRadius = 20;
    bumpy.bumpHeight = 0.4;
    start(bumpy);
    collectWhileLoading();
    ASSERT_TRUE(commands->virtualTableSetup().virtualTable.setupComplete);
    const double error = largestDepthError(shift());
    RecordProperty("bumpy_depth_error_mm", QString::number(error, 'g', 3).toStdString());
    std::printf("largest depth error over the bump: %.3f mm\n", error);
    // The bump's height bounds what the flat triangles miss.
    EXPECT_LT(error, 0.4 + 0.05);
    EXPECT_GT(error, 0.05) << "the bump is there and not followed";
}

TEST_F(VirtualCollectionTest, CancelInTheTouchPlateWindowRestoresThePointsAndMovesBack) {
    start({-100, 0.01, -0.01});
    stack->updateStatus();
    const TAxes before = stack->getPosition();
    hand->answerTouchPlate(TouchPlateAnswer::Yes);
    hand->answerTouchPlate(TouchPlateAnswer::Cancel);
    dialogs->expect(QStringLiteral("About to move router back to last position. Please Remove Touchplate!"));
    commands->LoadGCodeFile(writeJob(QStringLiteral("pocket.tap"), Job));
    EXPECT_FALSE(commands->virtualTableSetup().virtualTable.setupComplete);
    EXPECT_FALSE(view.virtualView) << "the Virtual box is cleared";
    EXPECT_NE(commands->RunFileWithPath, commands->virtualTableSetup().virtualWorkingFile());
    EXPECT_FALSE(QFile::exists(commands->virtualTableSetup().virtualWorkingFile()));
    EXPECT_FALSE(QFile::exists(commands->virtualTableSetup().virtualPointsFile())) << "no mesh was made";
    EXPECT_EQ(commands->virtualTableSetup().virtualLines.count(), 0);
    const TAxes after = stack->getPosition();
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(after[i], before[i], 0.01) << "back where the collection began";
    for (const auto &p : commands->virtualTableSetup().virtualPanel.points())
        EXPECT_FALSE(p.ready);
}

TEST_F(VirtualCollectionTest, StoredPointsThatFitTheAreaAreOfferedAgain) {
    start({-100, 0.01, -0.01});
    collectWhileLoading();
    ASSERT_TRUE(commands->virtualTableSetup().virtualTable.setupComplete);

    // The same job again: the stored corners fit within 0.01 mm; the operator takes them, and only
    // the surface under the router is touched off to set Z.
    dialogs->expect(QStringLiteral("Would you like to use existing File Preferences Virtual settings?"),
                    DialogButton::Yes);
    hand->answerTouchPlate(TouchPlateAnswer::Yes);
    dialogs->expect(QStringLiteral("Please Remove Touchplate!"), DialogButton::Ok,
                    QStringLiteral("Remove Touchplate"));
    commands->LoadGCodeFile(writeJob(QStringLiteral("pocket.tap"), Job));
    EXPECT_EQ(hand->touchPlateWindows, 6);
    EXPECT_TRUE(commands->virtualTableSetup().virtualTable.setupComplete);
    EXPECT_EQ(commands->RunFileWithPath, commands->virtualTableSetup().virtualWorkingFile());
    // Touched off at X 0, Y 0 (the mesh is 0 there): the origin's surface reads 0.2999 again.
    EXPECT_NEAR(m_surface.at(OriginX, OriginY) - shift()[2], ProbedSurface, 0.005);

    // Moved by 0.02 mm the job no longer fits: a fresh collection, no question. (The probed corners
    // stand where the motors could stop, within half a step of the asked place.)
    QByteArray moved = Job;
    moved.replace("X200", "X200.02");
    for (int i = 0; i < 5; ++i)
        hand->answerTouchPlate(TouchPlateAnswer::Yes);
    dialogs->expect(QStringLiteral("Please remove the Touch Plate."));
    commands->LoadGCodeFile(writeJob(QStringLiteral("moved.tap"), moved));
    EXPECT_EQ(hand->touchPlateWindows, 11);
    EXPECT_NEAR(commands->Triangles.VirtualAxes()[PointFrontRight][0], 195.02, 0.001);
}

} // namespace
