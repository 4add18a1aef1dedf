// The scan panel and the probe test window as the operator uses them: the stored settings in the
// boxes, the unit switch, the number filter, "Cancel Scan", and a whole scan started with "Start
// Scan" that ends with the height picture of the scanned surface.

#include "kestrow/machine/MachineFixture.h"

#include "app/ApplicationWindows.h"
#include "app/ControlPanelForm.h"
#include "app/QtMachineDialogs.h"
#include "controller/Enables.h"
#include "gcode/NumberText.h"
#include "app/ScanPanelForm.h"
#include "machine/ScanPrompt.h"
#include "settings/FloatText.h"
#include "settings/VirtualKeys.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Settings-file text for the fixture: the machine gets a scanner accessory and a workpiece
// section, so the scan panel has a scan probe to work with.
const QByteArray ScannerIni = "[Probe]\nAccessory=scanner\n[Workpiece]\nBumps=315 208 2 1.5\n";
// Stored preferences, in millimetres. The boxes must show exactly these texts, and the whole scan
// at the end runs with them.
const QByteArray ScanPreferences =
    "ScanLimitX=10\nScanLimitY=6\nScanLimitZ=10\nScanStepSizeX=2\nScanStepSizeY=2\n"
    "ScanVelocity=600\n";
// The six fields in the same order as the `stored` texts below. Each loop pairs `Fields[i]` with
// `stored[i]` by index, so both lists must keep this order.
constexpr std::array<ScanField, ScanFieldCount> Fields{ScanField::LimitX, ScanField::LimitY,
                                                       ScanField::LimitZ, ScanField::StepX,
                                                       ScanField::StepY,  ScanField::Velocity};

class ScanPanelTest : public MachineFixture {
protected:
    ScanPanelTest()
        : MachineFixture(ScannerIni, ScanPreferences) {}
    // Scan tests use the Qt machine dialogs, with no parent widget, instead of the fixture's
    // default ones.
    std::unique_ptr<MachineDialogs> makeMachineDialogs() override {
        return std::make_unique<QtMachineDialogs>(nullptr);
    }
    void TearDown() override {
        // The display unit is shared by the whole program: back to millimetres for the next test.
        TKVX::ensureGlobal().UnitSize = EuMillimeter;
        // Units are refreshed only when the fixture has a command object. The global unit is put
        // back either way.
        if (commands)
            commands->UpdateUnits();
        MachineFixture::TearDown();
    }
};

TEST_F(ScanPanelTest, BoxesShowTheStoredSettingsAndTheUnitSwitchKeepsTheirLength) {
    // Building the panel registers it with the surface scan; the next line checks that.
    TScanPanelForm panel(*commands);
    EXPECT_EQ(commands->surfaceScan().scanPanel(), &panel);
    const std::array<const char *, ScanFieldCount> stored{"10", "6", "10", "2", "2", "600"};
    for (std::size_t i = 0; i < Fields.size(); ++i) {
        EXPECT_EQ(panel.scanText(Fields[i]), QLatin1String(stored[i]));
        EXPECT_EQ(panel.unitLabel(Fields[i])->text(),
                  Fields[i] == ScanField::Velocity ? QStringLiteral("mm/min") : QStringLiteral("mm"));
    }
    // Only the step and velocity fields have a drop-down list. The step lists hold six entries.
    EXPECT_EQ(panel.list(ScanField::StepX)->count(), 6);
    EXPECT_EQ(panel.list(ScanField::StepY)->itemText(3), QStringLiteral("0.0325"));
    EXPECT_EQ(panel.list(ScanField::Velocity)->itemText(0), QStringLiteral("10"));
    // `list()` gives nullptr for a field that has no drop-down, which is how the three limits are
    // told apart.
    EXPECT_EQ(panel.list(ScanField::LimitX), nullptr) << "the limits are plain boxes";

    // Switching to inches converts each box's text through `floatText(value / 25.4)`. For example,
    // LimitX 10 mm becomes floatText(0.3937…), and Velocity 600 mm/min becomes floatText(23.62…),
    // with the label changing to in/min.
    TKVX::ensureGlobal().UnitSize = UsInches;
    commands->UpdateUnits();
    for (std::size_t i = 0; i < Fields.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(panel.scanText(Fields[i]),
                  floatText(getDouble(QLatin1String(stored[i]), QStringLiteral("0")) / 25.4));
        EXPECT_EQ(panel.unitLabel(Fields[i])->text(),
                  Fields[i] == ScanField::Velocity ? QStringLiteral("in/min") : QStringLiteral("in"));
    }
    // Going back to millimetres must give "10" exactly. A rounded inch text converted back would
    // not give exactly 10, so the test shows that the boxes keep their length across the switch.
    TKVX::ensureGlobal().UnitSize = EuMillimeter;
    commands->UpdateUnits();
    EXPECT_EQ(panel.scanText(ScanField::LimitX), QStringLiteral("10")) << "there and back again";
}

TEST_F(ScanPanelTest, EveryBoxTakesOnlyASignedNumber) {
    TScanPanelForm panel(*commands);
    panel.show();
    for (ScanField field : Fields) {
        SCOPED_TRACE(static_cast<int>(field));
        QLineEdit *box = panel.edit(field);
        // Each box already holds its stored setting, so it is cleared first and holds only what
        // was typed.
        box->clear();
        // Typed letters are dropped and the minus sign and point are kept: "-1a2.5x" leaves
        // "-12.5".
        QTest::keyClicks(box, QStringLiteral("-1a2.5x"));
        EXPECT_EQ(box->text(), QStringLiteral("-12.5"));
    }
}

TEST_F(ScanPanelTest, ProbeTestWindowHasNoTitleButtonsAndCancelScanCancels) {
    // The probe test window shows no close button in its title bar, so Cancel Scan and Escape are
    // the ways out. Both are tried.
    TfrmScanPrompt prompt;
    EXPECT_FALSE(prompt.windowFlags().testFlag(Qt::WindowCloseButtonHint));
    EXPECT_EQ(prompt.windowTitle(), QStringLiteral("Scan Probe Test"));
    struct Case {
        const char *name;
        void (*press)(TfrmScanPrompt &);
    } cases[] = {{"Button", [](TfrmScanPrompt &p) { p.cancelButton()->click(); }},
                 {"Escape", [](TfrmScanPrompt &p) { QTest::keyClick(&p, Qt::Key_Escape); }}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The flag is reset before each case, so each way of cancelling must set it on its own.
        commands->surfaceScan().CancelScan = false;
        prompt.showFor(commands->surfaceScan(), nullptr);
        ASSERT_TRUE(prompt.isVisible());
        c.press(prompt);
        EXPECT_TRUE(commands->surfaceScan().CancelScan);
        EXPECT_FALSE(prompt.isVisible());
    }
}

TEST_F(ScanPanelTest, StartScanRunsTheScanAndTheSavedSurfaceIsDrawnWithItsHeightRange) {
    // Gives the simulated controller a surface to scan, then moves to the starting position.
    drovoSimSetSurface(-100, 0.02, -0.01);
    moveTo({10, 5, -45, 0});
    TScanPanelForm panel(*commands);
    panel.show();
    const QString part = storage.filePath(QStringLiteral("part.stl"));
    // The scripted dialogs answer the save prompt with `part` and expect the saved message. A scan
    // that asks anything else fails the test.
    dialogs->expectFile(part);
    dialogs->expect(QStringLiteral("Scan saved to ") + part);

    // The operator's hand: touches the probe when the probe test window shows, lets go at once.
    bool touched = false;
    // This starts true and is cleared only by a timer tick that finds a scan in progress while
    // Start Scan is still enabled.
    bool buttonOffWhileScanning = true;
    QTimer hand;
    // The click below returns only after the scan has ended and been saved. The checks after it
    // depend on that, and this timer's ticks are what drive the scan along in the meantime.
    QObject::connect(&hand, &QTimer::timeout, &panel, [&] {
        if (stack->Status.IsScanInProgress != 0 && panel.startButton()->isEnabled())
            buttonOffWhileScanning = false;
        // The probe is touched once: later ticks only keep checking the button.
        if (touched)
            return;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<TfrmScanPrompt *>(w) && w->isVisible()) {
                touched = true;
                drovoSimSetProbeTouched(1);
                // The touch is released after 150 ms, as an operator lets go.
                QTimer::singleShot(150, &panel, [] { drovoSimSetProbeTouched(0); });
            }
    });
    hand.start(10);

    // Runs the whole scan; the timer is stopped once the click returns.
    panel.startButton()->click();
    hand.stop();

    EXPECT_TRUE(touched);
    EXPECT_TRUE(buttonOffWhileScanning) << "Start Scan cannot be pressed twice";
    // The button is enabled again once the scan has ended.
    EXPECT_TRUE(panel.startButton()->isEnabled());
    EXPECT_EQ(panel.progressLabel()->text(), QStringLiteral("Scan saved to ") + part);
    const QPixmap picture = panel.pictureLabel()->pixmap();
    ASSERT_FALSE(picture.isNull());
    const QImage image = picture.toImage();
    // The centre pixel of the picture must not be fully transparent, so something was painted
    // there.
    EXPECT_GT(qAlpha(image.pixel(image.width() / 2, image.height() / 2)), 0) << "the surface is drawn";
    const QString heights = panel.heightRangeLabel()->text();
    EXPECT_TRUE(heights.contains(QStringLiteral("Z from"))) << heights.toStdString();
    // The height label reports the Z range and the triangle count of the saved surface.
    EXPECT_TRUE(heights.contains(QStringLiteral("30 triangles"))) << heights.toStdString();
    // The stored settings are what was scanned with.
    EXPECT_DOUBLE_EQ(commands->getPreferences().ScanLimitX, 10);
}

// The panel in the main window: Ctrl+S brings it up, and its controls follow the load enable.
class ScanTabTest : public ::testing::Test {
protected:
    SimSettingsFile sim{""};
    ScriptedDialogsGuard dialogs;
    QTemporaryDir startup;
};

TEST_F(ScanTabTest, CtrlSShowsTheScanPanelWhoseControlsFollowTheLoadEnable) {
    TControlPanelForm::Options options;
    options.programsFolder = QStringLiteral(KESTROW_BIN_DIR "/");
    options.startupFolder = startup.path() + QLatin1Char('/');
    auto form = std::make_unique<TControlPanelForm>(options);
    // The application windows are built around the form, and the form is then told about them. The
    // scan panel exists only after this.
    ApplicationWindows windows(form.get());
    form->attachWindows(&windows);
    form->show();
    // The start-up connection has finished, so the shortcut and enable checks act on a connected
    // form.
    ASSERT_TRUE(form->initialSetupComplete());
    TScanPanelForm &panel = *windows.ScanPanelForm;
    EXPECT_EQ(form->commands()->surfaceScan().scanPanel(), &panel);
    ASSERT_FALSE(panel.isVisible());

    // The key as the window's key filter hands it on (the Qt key to virtual-key mapping has tests
    // of its own).
    EXPECT_TRUE(form->commands()->CheckShortCut(VirtualKeys::virtualKey(Qt::Key_S, Qt::ControlModifier),
                                                VirtualKeys::modifierBits(Qt::ControlModifier), false));
    EXPECT_TRUE(panel.isVisible());
    // Ctrl+S docks the panel into the form's right dock site rather than opening it as a window of
    // its own.
    EXPECT_EQ(panel.parentWidget(), form->findChild<QWidget *>(QStringLiteral("rightDockSite")));
    const auto *tabs = form->findChild<QTabBar *>();
    ASSERT_NE(tabs, nullptr);
    // The scan panel's tab is at index 3 of the tab bar.
    EXPECT_EQ(tabs->tabToolTip(3), QStringLiteral("Allows copy of material to GCode file using scan probe"));

    // Connected alone disables Start Scan, the lists and the boxes. Adding Load enables them.
    form->applyEnables(Connected);
    EXPECT_FALSE(panel.startButton()->isEnabled());
    EXPECT_FALSE(panel.list(ScanField::Velocity)->isEnabled());
    EXPECT_FALSE(panel.edit(ScanField::LimitZ)->isEnabled());
    form->applyEnables(Connected | Load);
    EXPECT_TRUE(panel.startButton()->isEnabled());
    EXPECT_TRUE(panel.list(ScanField::StepX)->isEnabled());
    EXPECT_TRUE(panel.edit(ScanField::LimitX)->isEnabled());
    form.reset();
}

} // namespace
