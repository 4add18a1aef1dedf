// The "A Axis" box of the main window on the simulated machine: ticking it bends the loaded job
// onto the lathe, shows it unrolled and in the A-axis viewer, and brings up the lathe panel and
// the A controls; unticking puts the job as written back.

#include "app/ApplicationWindows.h"
#include "app/ControlPanelForm.h"
#include "panel/ControlPanelCommands.h"
#include "gcode/ToolpathPreview.h"
#include "app/JogPanelForm.h"
#include "settings/PreferencesObject.h"
#include "support/MainWindowOptions.h"
#include "support/ScriptedDialogs.h"
#include "support/SimSettingsFile.h"
#include "transforms/GCode4thAxis.h"

#include <QCheckBox>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The simulator is set up from an empty settings text, the dialog expectations are scripted, and
// the startup folder is a temporary one; members are built in that order and destroyed in reverse.
class AAxisBoxTest : public ::testing::Test {
protected:
    // The form is pointed at the temporary startup folder, which is where wTemp.tap is later
    // expected.
    TControlPanelForm::Options options() const { return mainWindowOptions(m_startup); }
    QString writeJob() const {
        const QString path = m_startup.filePath(QStringLiteral("rotary.tap"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        // The seven lines move X from 0 to 30 while A turns through 360; these are the seven lines
        // the A-axis viewer shows later.
        file.write("G21\nG0 Z5\nG0 X0 A0\nG1 Z-1 F300\nG1 X30 A360\nG0 Z5\nM30\n");
        return path;
    }

    SimSettingsFile sim{""};
    ScriptedDialogsGuard dialogs;
    QTemporaryDir m_startup;
};

QPushButton *buttonWithText(QWidget *parent, const QString &text) {
    for (QPushButton *b : parent->findChildren<QPushButton *>())
        if (b->text() == text)
            return b;
    // A missing button gives nullptr; the touch-plate checks below dereference the result
    // directly, so that button must exist.
    return nullptr;
}

TEST_F(AAxisBoxTest, TickingBendsTheLoadedJobAndUntickingPutsItBack) {
    auto form = std::make_unique<TControlPanelForm>(options());
    ApplicationWindows windows(form.get());
    form->attachWindows(&windows);
    TControlPanelCommands &commands = *form->commands();
    TPreferencesObject &prefs = commands.getPreferences();
    prefs.DefaultUnit = EuMillimeter;
    prefs.MouseMovesOn = false;
    prefs.RouterMountPosition = QStringLiteral("Vertical (Top-Down)");
    prefs.LatheAlignment = QStringLiteral("Left to Right (along X)");
    prefs.LatheChuckRadius = 10;
    form->show();
    ASSERT_TRUE(form->initialSetupComplete());
    const QString job = writeJob();
    // The expected dialogs are listed in the order the load raises them; the first is answered No.
    dialogs->expect(QStringLiteral("Do you want to setup this file using virtual zero?"), DialogButton::No);
    dialogs->expect(QStringLiteral("Your Unit Size has been changed to Millimeters"));
    commands.LoadGCodeFile(job);
    ASSERT_EQ(commands.RunFileWithPath, job);
    // The lathe line from the origin to X100 runs along X, which matches LatheAlignment.
    commands.LineAAxis.setPivotPoint({0, 0, 0, 0});
    commands.LineAAxis.setEndPoint({100, 0, 0, 0});

    // The refresh brings the box's enabled state up to date with the loaded job.
    commands.RefreshStatusAndControls();
    auto *box = form->findChild<QCheckBox *>(QStringLiteral("ckEnable4Axis"));
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(box->isEnabled());
    box->click();
    ASSERT_TRUE(commands.AAxisOn);
    // The bent job is written to wTemp.tap in the startup folder and becomes the file that runs.
    EXPECT_EQ(commands.RunFileWithPath, m_startup.filePath(QStringLiteral("wTemp.tap")));
    EXPECT_TRUE(QFile::exists(commands.RunFileWithPath));
    EXPECT_TRUE(form->preview()->renderer().unroll().has_value()) << "the picture is unrolled";
    windows.GCode4thAxis->show();
    // The viewer shows the seven lines as they were written.
    EXPECT_EQ(windows.GCode4thAxis->lineCount(), 7);
    EXPECT_NE(buttonWithText(form.get(), QStringLiteral("Move to Offset")), nullptr);
    EXPECT_FALSE(buttonWithText(form.get(), QStringLiteral("Detect Touch Plate"))->isVisibleTo(form.get()));
    // With the lathe along X, the left-right jog panel is shown and the front-rear one is hidden.
    EXPECT_TRUE(windows.JogPanelForm->pnlLeftRight()->isVisibleTo(windows.JogPanelForm.get()));
    EXPECT_FALSE(windows.JogPanelForm->pnlFrontRear()->isVisibleTo(windows.JogPanelForm.get()));
    EXPECT_TRUE(prefs.AAxisChecked);

    // Unticked, the job is read again as written, and like any load without a transform it offers
    // the virtual table.
    dialogs->expect(QStringLiteral("Do you want to setup this file using virtual zero?"), DialogButton::No);
    // Unticking loads the original file again, which raises the virtual-zero question scripted
    // just above.
    box->click();
    EXPECT_FALSE(commands.AAxisOn);
    EXPECT_EQ(commands.RunFileWithPath, job) << "the job as written runs again";
    EXPECT_FALSE(form->preview()->renderer().unroll().has_value());
    EXPECT_TRUE(buttonWithText(form.get(), QStringLiteral("Detect Touch Plate"))->isVisibleTo(form.get()));
    EXPECT_FALSE(windows.JogPanelForm->pnlLeftRight()->isVisibleTo(windows.JogPanelForm.get()));
    windows.GCode4thAxis->hide();
    // The form is destroyed here, while windows still exists.
    form.reset();
}

} // namespace
