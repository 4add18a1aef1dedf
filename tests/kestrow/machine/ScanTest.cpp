// Scanning on the simulated machine with a scan probe fitted: a whole scan saved as STL and scan
// data whose heights are the surface's, the probe test and its "Cancel Scan", the file questions,
// the controller's own scan error, a file that cannot be written, and stops that leave the router
// where it stopped.

#include "MachineFixture.h"

#include "gcode/NumberText.h"
#include "machine/ScanPanelView.h"
#include "machine/ScanSurface.h"
#include "support/MachineClock.h"
#include "support/RecordingInhibitor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <QTimer>

#include <cmath>

namespace {

// A block whose top at its centre (300, 200) is -100, tilted, with one bump inside the scanned area.
constexpr double BumpX = 315, BumpY = 208, BumpRadius = 2, BumpHeight = 1.5;
const QByteArray ScannerIni = "[Probe]\nAccessory=scanner\n[Workpiece]\nBumps=315 208 2 1.5\n";
// 10 by 6 mm in 2 mm steps, 10 mm deep at 600 mm/min: 6 points a row, 4 rows.
const QByteArray ScanPreferences =
    "ScanLimitX=10\nScanLimitY=6\nScanLimitZ=10\nScanStepSizeX=2\nScanStepSizeY=2\n"
    "ScanVelocity=600\n";
constexpr double TiltX = 0.02, TiltY = -0.01;

double surfaceTop(double x, double y) {
    const double d2 = (x - BumpX) * (x - BumpX) + (y - BumpY) * (y - BumpY);
    return -100 + TiltX * (x - 300) + TiltY * (y - 200) +
           BumpHeight * std::exp(-d2 / (2 * BumpRadius * BumpRadius));
}

// The scan panel as the task sees it, with the boxes' texts kept here.
class FakeScanPanel final : public ScanPanelView {
public:
    QString scanText(ScanField field) const override { return texts[static_cast<std::size_t>(field)]; }
    void setScanText(ScanField field, const QString &text) override {
        texts[static_cast<std::size_t>(field)] = text;
    }
    void setScanUnits(const QString &length, const QString &velocity) override {
        lengthUnit = length;
        velocityUnit = velocity;
    }
    bool scanPanelShown() const override { return true; }
    void applyScanEnable(bool enabled) override { this->enabled = enabled; }
    void showScanProgress(const QString &text) override { progress.append(text); }
    void showScanResult(const QString &path) override { results.append(path); }

    ScanTexts texts;
    QString lengthUnit, velocityUnit;
    bool enabled = true;
    QStringList progress;
    QStringList results;
};

class ScanTest : public MachineFixture {
protected:
    ScanTest()
        : MachineFixture(ScannerIni, ScanPreferences) {}

    void SetUp() override {
        MachineFixture::SetUp();
        drovoSimSetSurface(-100, TiltX, TiltY);
        // 5 mm above the block's top, over the corner of the area to scan.
        moveTo(ScanStart);
    }

    // The operator touches the probe when the probe test window shows, and lets go at once.
    void touchProbeWhenAsked() {
        hand->answerScanPrompt([](TControlPanelCommands &commands, ScriptedMachineDialogs &) {
            drovoSimSetProbeTouched(1);
            QTimer::singleShot(150, &commands, [] { drovoSimSetProbeTouched(0); });
        });
    }
    void scan() {
        task([&] { commands->surfaceScan().ScanTask(); });
    }
    QString file(const QString &name) const { return storage.filePath(name); }

    static constexpr TAxes ScanStart{10, 5, -45, 0};
};

TEST_F(ScanTest, WholeScanSavesAnStlWhoseHeightsAreTheSurfaceAndReturnsToTheStart) {
    const QString part = file(QStringLiteral("part.stl"));
    dialogs->expectFile(part);
    dialogs->expect(QStringLiteral("Scan saved to ") + part);
    touchProbeWhenAsked();
    auto inhibitor = std::make_unique<RecordingInhibitor>();
    const RecordingInhibitor *awake = inhibitor.get();
    commands->sleepInhibitor = std::move(inhibitor);

    scan();

    // The desktop was kept awake for the scan, and let go after it.
    EXPECT_EQ(awake->inhibits, 1);
    EXPECT_EQ(awake->releases, 1);
    EXPECT_TRUE(awake->lastReason.startsWith(QStringLiteral("Scanning")));

    EXPECT_EQ(hand->scanPromptWindows, 1);
    ASSERT_EQ(dialogs->pending(), 0) << dialogs->shown().join(QLatin1Char('\n')).toStdString();
    const TAxes back = position();
    for (int axis = 0; axis < 3; ++axis)
        EXPECT_NEAR(back[axis], ScanStart[axis], 1e-3) << "axis " << axis;
    EXPECT_EQ(commands->surfaceScan().lastScanFile, part);

    const auto read = ScanSurface::readStl(part);
    const auto *surface = std::get_if<ScanSurface>(&read);
    ASSERT_NE(surface, nullptr) << std::get<QString>(read).toStdString();
    // 6 by 4 points: 5 by 3 cells of two triangles.
    EXPECT_EQ(surface->triangleCount(), 30u);
    const TAxes origin = physical(ScanStart);
    double worst = 0;
    for (const auto &t : surface->triangles())
        for (const auto &v : t.corners) {
            const double expected = surfaceTop(origin[0] + v[0], origin[1] + v[1]) - origin[2];
            worst = std::max(worst, std::abs(v[2] - expected));
        }
    EXPECT_LT(worst, 0.05);
    RecordProperty("worst_height_error_mm", QString::number(worst, 'g', 3).toStdString());
    EXPECT_NEAR(surface->maxX() - surface->minX(), 10, 1e-4);
    EXPECT_NEAR(surface->maxY() - surface->minY(), 6, 1e-4);

    QFile data(part + QStringLiteral(".scanlog"));
    ASSERT_TRUE(data.open(QIODevice::ReadOnly)) << "the scan data file sits beside the STL";
    const QList<QByteArray> lines = data.readAll().trimmed().split('\n');
    EXPECT_EQ(lines.size(), 1 + 24) << "a header and one line per probed point";
}

TEST_F(ScanTest, ANameWithoutExtensionGetsStlAndAnExistingFileIsReplacedOnlyWhenTheOperatorSays) {
    const QString part = file(QStringLiteral("part.stl"));
    {
        QFile existing(part);
        ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
        existing.write("keep me");
    }
    // Typed without the extension: the default one is added, and that file exists.
    dialogs->expectFile(file(QStringLiteral("part")));
    dialogs->expect(QStringLiteral("Overwrite existing file ") + part + QStringLiteral("?"),
                    DialogButton::Cancel);
    const TAxes before = position();

    scan();

    EXPECT_EQ(hand->scanPromptWindows, 0) << "nothing more is asked once the operator declined";
    QFile kept(part);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("keep me"));
    EXPECT_FALSE(QFileInfo::exists(part + QStringLiteral(".scanlog")));
    EXPECT_TRUE(commands->machineMotion().samePosition(position(), before, 1e-6, 2));

    // Said yes, the file is replaced by the scan.
    dialogs->expectFile(part);
    dialogs->expect(QStringLiteral("Overwrite existing file ") + part + QStringLiteral("?"),
                    DialogButton::Ok);
    dialogs->expect(QStringLiteral("Scan saved to ") + part);
    touchProbeWhenAsked();
    scan();
    EXPECT_TRUE(std::holds_alternative<ScanSurface>(ScanSurface::readStl(part)));
}

TEST_F(ScanTest, CancelScanBeforeTouchingTheProbeEndsWithoutAnyMotion) {
    dialogs->expectFile(file(QStringLiteral("part.stl")));
    hand->answerScanPrompt([](TControlPanelCommands &commands, ScriptedMachineDialogs &window) {
        window.pressCancelScan(commands);
    });
    const TAxes before = position();
    const int64_t clockBefore = drovoSimClockMilliseconds();

    scan();

    EXPECT_FALSE(commands->surfaceScan().CancelScan) << "taken by the task";
    EXPECT_EQ(stack->Status.IsMotionInProgress, 0);
    EXPECT_TRUE(commands->machineMotion().samePosition(position(), before, 1e-9, 2));
    EXPECT_FALSE(QFileInfo::exists(file(QStringLiteral("part.stl"))));
    EXPECT_FALSE(QFileInfo::exists(file(QStringLiteral("part.stl.scanlog"))));
    EXPECT_GE(drovoSimClockMilliseconds(), clockBefore);
}

TEST_F(ScanTest, RefusedSettingsEndBeforeTheFileIsAskedAndTheCappedSpeedShowsInTheBox) {
    FakeScanPanel panel;
    commands->surfaceScan().setScanPanel(&panel);
    commands->UpdateUnits();
    EXPECT_EQ(panel.lengthUnit, QStringLiteral(" mm"));
    EXPECT_EQ(panel.velocityUnit, QStringLiteral(" mm/min"));
    const double max = commands->BasicConfiguration.MaxVelocity;
    ASSERT_GT(max, 0);
    // Far above the maximum, and an X step as large as the X limit.
    panel.texts = {QStringLiteral("10"), QStringLiteral("6"), QStringLiteral("10"),
                   QStringLiteral("10"), QStringLiteral("2"), QStringLiteral("1000000")};
    dialogs->expect(QStringLiteral("X Resolution must be less than X scan limit"));
    const TAxes before = position();

    scan();

    EXPECT_DOUBLE_EQ(
        getDouble(panel.texts[static_cast<std::size_t>(ScanField::Velocity)], QStringLiteral("0")), max * 60);
    EXPECT_TRUE(commands->machineMotion().samePosition(position(), before, 1e-9, 2));
    commands->surfaceScan().setScanPanel(nullptr);
}

TEST_F(ScanTest, StartScanKeepsTheBoxesAsTheNextSettingsButABoxWithoutANumberStartsNothing) {
    FakeScanPanel panel;
    commands->surfaceScan().setScanPanel(&panel);
    panel.texts = {QStringLiteral("10"), QStringLiteral("6"), QStringLiteral("1x"),
                   QStringLiteral("2"),  QStringLiteral("2"), QStringLiteral("600")};
    dialogs->expect(QStringLiteral("Invalid character"));
    commands->StartScanClick(nullptr);
    EXPECT_DOUBLE_EQ(commands->getPreferences().ScanLimitZ, 10) << "nothing stored";
    EXPECT_EQ(hand->scanPromptWindows, 0);

    // Settings the scan refuses are still the operator's latest: they are kept.
    panel.texts[static_cast<std::size_t>(ScanField::LimitZ)] = QStringLiteral("0");
    dialogs->expect(QStringLiteral("All values must be greater than 0"));
    commands->StartScanClick(nullptr);
    EXPECT_DOUBLE_EQ(commands->getPreferences().ScanLimitZ, 0);
    EXPECT_EQ(stack->CommandStateStackPointer, 0);
    commands->surfaceScan().setScanPanel(nullptr);
}

TEST_F(ScanTest, NoProbeOnTheInputIsQuestionedAndCancelledWithoutMotion) {
    drovoSimSetProbeAccessory(1); // a touch plate reads open until it is touched
    dialogs->expect(
        QStringLiteral(" Can not detect a probe.  Please confirm that a probe is in the controller then "
                       "press OK"),
        DialogButton::Cancel);
    const TAxes before = position();
    scan();
    EXPECT_TRUE(commands->machineMotion().samePosition(position(), before, 1e-9, 2));
    EXPECT_EQ(dialogs->shown().size(), 1);
}

TEST_F(ScanTest, AColumnWithoutSurfaceIsAScanErrorThatLeavesTheRouterAndWritesNothing) {
    // 1 mm deep from 5 mm above the top: the first plunge finds nothing.
    commands->getPreferences().ScanLimitZ = 1;
    dialogs->expectFile(file(QStringLiteral("part.stl")));
    dialogs->expect(QStringLiteral("Scan error 5"));
    touchProbeWhenAsked();

    scan();

    const TAxes after = position();
    EXPECT_NEAR(after[2], ScanStart[2] - 1, 1e-3) << "no move back after a scan error";
    EXPECT_FALSE(QFileInfo::exists(file(QStringLiteral("part.stl"))));
    EXPECT_FALSE(QFileInfo::exists(file(QStringLiteral("part.stl.scanlog"))));
    EXPECT_TRUE(commands->stoppedStatus.startsWith(QStringLiteral("Scan error 5")));
}

TEST_F(ScanTest, AnStlThatCannotBeWrittenIsToldWithItsNameAndNeverCalledSaved) {
    // The folder does not exist: the controller cannot create the file.
    const QString part = file(QStringLiteral("gone/part.stl"));
    dialogs->expectFile(part);
    dialogs->expect(QStringLiteral("The scan could not be saved to ") + part);
    dialogs->expect(QStringLiteral("The scan data could not be saved to ") + part +
                    QStringLiteral(".scanlog"));
    touchProbeWhenAsked();

    scan();

    for (const QString &text : dialogs->shown())
        EXPECT_FALSE(text.startsWith(QStringLiteral("Scan saved"))) << text.toStdString();
    EXPECT_TRUE(commands->surfaceScan().lastScanFile.isEmpty());
    const TAxes back = position();
    EXPECT_NEAR(back[2], ScanStart[2], 1e-3) << "the scan itself was sound: the router comes back";
}

struct StopCase {
    const char *name;
    void (*stop)(TControlPanelCommands &);
};

class ScanStopTest : public ScanTest, public ::testing::WithParamInterface<StopCase> {};

TEST_P(ScanStopTest, LeavesTheRouterWhereItStoppedAndWritesNothing) {
    // Slow enough that the scan is still under way after the pause before it.
    commands->getPreferences().ScanVelocity = 120;
    FakeScanPanel panel;
    panel.texts = commands->surfaceScan().currentScanTexts();
    commands->surfaceScan().setScanPanel(&panel);
    const QString part = file(QStringLiteral("part.stl"));
    dialogs->expectFile(part);
    dialogs->expect(QStringLiteral("Scan stopped"));
    touchProbeWhenAsked();
    // The operator stops once the scan is on its second row.
    bool stopped = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, commands.get(), [&] {
        if (!stopped && stack->Status.IsScanInProgress != 0 &&
            stack->Status.Position[1] > ScanStart[1] + 1.5) {
            stopped = true;
            GetParam().stop(*commands);
        }
    });
    watch.start(20);

    scan();
    watch.stop();

    ASSERT_TRUE(stopped) << "the scan ended before the stop came";
    EXPECT_EQ(commands->stoppedStatus, QStringLiteral("Scan stopped"));
    const TAxes where = position();
    EXPECT_GT(where[1], ScanStart[1] + 1.5) << "not moved back to the start";
    // Nothing moves afterwards either: two seconds of the machine's time go by without a move.
    ASSERT_TRUE(waitMachineMilliseconds(2000)) << "hung: the controller's clock stood still";
    EXPECT_TRUE(commands->machineMotion().samePosition(position(), where, 1e-9, 2));
    EXPECT_EQ(stack->Status.IsScanInProgress, 0);
    EXPECT_FALSE(QFileInfo::exists(part));
    EXPECT_FALSE(QFileInfo::exists(part + QStringLiteral(".scanlog")));
    EXPECT_EQ(panel.results, QStringList{QString()}) << "the last scan's picture is cleared, none is drawn";
    ASSERT_FALSE(panel.progress.isEmpty());
    EXPECT_EQ(panel.progress.first(), QStringLiteral("Scanning row 1 of 4")) << "told as the scan starts";
    EXPECT_EQ(panel.progress.last(), QStringLiteral("Scan stopped"));
    commands->surfaceScan().setScanPanel(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Stops, ScanStopTest,
                         ::testing::Values(StopCase{"EStop", [](TControlPanelCommands &c) { c.CncEStop(); }},
                                           StopCase{"SoftStop",
                                                    [](TControlPanelCommands &c) {
                                                        c.CommandStack->RunCommand(
                                                            [&c] { c.CommandStack->RequestSoftStop(); });
                                                    }}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
