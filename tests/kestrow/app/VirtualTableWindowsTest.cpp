// The virtual table in the main window: the "Virtual" box sets the loaded job up, the collection
// window shows the points and cycles its status, and the virtual viewer shows the corrected lines
// and follows the running line.

#include "app/ApplicationWindows.h"
#include "app/ControlPanelForm.h"
#include "panel/ControlPanelCommands.h"
#include "gcode/GCodeDockable.h"
#include "gcode/KVX.h"
#include "app/VirtualTableAutoDialog.h"
#include "settings/PreferencesObject.h"
#include "support/MainWindowOptions.h"
#include "support/ScriptedDialogs.h"
#include "support/SimSettingsFile.h"
#include "transforms/GCodeVirtual.h"

#include <Qsci/qsciscintilla.h>

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

constexpr char Job[] = "G21 G90\nG0 Z5\nG0 X0 Y0\nG1 Z-1 F600\nG1 X100 Y0\nG1 X100 Y50\nG0 Z5\nM30\n";

class VirtualTableWindowsTest : public ::testing::Test {
protected:
    void SetUp() override {
        form = std::make_unique<TControlPanelForm>(mainWindowOptions(m_startup));
        windows = std::make_unique<ApplicationWindows>(form.get());
        form->attachWindows(windows.get());
        form->show();
        TControlPanelCommands &commands = *form->commands();
        commands.getPreferences().VirtualPrompt = false;
        commands.getPreferences().DefaultUnit = EuMillimeter;
        commands.getPreferences().BorderSize = 5;
        commands.getPreferences().CollectionArea = TheImage;
        TKVX::ensureGlobal().UnitSize = EuMillimeter;
        commands.UpdateUnits();
        // Points stored by an earlier collection over this job's area (a 5 mm border in X only).
        QFile points(commands.virtualTableSetup().virtualPointsFile());
        ASSERT_TRUE(points.open(QIODevice::WriteOnly));
        points.write("X=5.00000000 Y=0.00000000 Z=0.00000000\r\nX=95.00000000 Y=0.00000000 Z=0.10000000\r\n"
                     "X=95.00000000 Y=50.00000000 Z=0.20000000\r\nX=5.00000000 Y=50.00000000 Z=0.10000000\r\n"
                     "X=50.00000000 Y=25.00000000 Z=0.30000000\r\n");
    }
    void TearDown() override {
        dialogs->expect(QStringLiteral("Are you sure you want to close"), DialogButton::Yes);
        form->close();
        windows.reset();
        form.reset();
    }
    QString writeJob() const {
        const QString path = m_startup.filePath(QStringLiteral("outline.tap"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(Job);
        return path;
    }

    SimSettingsFile sim{""};
    ScriptedDialogsGuard dialogs;
    QTemporaryDir m_startup;
    std::unique_ptr<TControlPanelForm> form;
    std::unique_ptr<ApplicationWindows> windows;
};

TEST_F(VirtualTableWindowsTest, TickingVirtualSetsTheJobUpAndTheViewerShowsTheCorrectedLines) {
    TControlPanelCommands &commands = *form->commands();
    const QString job = writeJob();
    commands.LoadGCodeFile(job);
    ASSERT_EQ(commands.RunFileWithPath, job);
    commands.RefreshStatusAndControls();

    auto *box = form->findChild<QCheckBox *>(QStringLiteral("ckVirtualView"));
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(box->isEnabled());
    // As a run does: the stored points are taken without a question and nothing is probed.
    commands.RunWithLastFivePoints = true;
    box->click();
    commands.RunWithLastFivePoints = false;
    EXPECT_TRUE(box->isChecked());
    EXPECT_EQ(commands.RunFileWithPath, commands.virtualTableSetup().virtualWorkingFile());
    EXPECT_TRUE(windows->VirtualTableAutoDialog->isVisibleTo(windows->VirtualTableAutoDialog->parentWidget()))
        << "the Virtual tab shows the collection window";

    // The collection window: the point nearest the origin marked and black, the others maroon.
    TfrmVirtualTableAutoDialog &collection = *windows->VirtualTableAutoDialog;
    EXPECT_TRUE(collection.pointLabel(PointFrontLeft)->text().startsWith(QStringLiteral("*X=5.000")));
    EXPECT_EQ(collection.pointLabel(PointFrontLeft)->palette().color(QPalette::WindowText),
              QColor(Qt::black));
    EXPECT_EQ(collection.pointLabel(PointCenter)->palette().color(QPalette::WindowText), QColor(128, 0, 0));
    EXPECT_EQ(collection.LablBorders()->text(), QStringLiteral("Borders = 0.0"));
    EXPECT_FALSE(collection.LabelStatus()->isVisibleTo(&collection));
    QTest::mouseClick(collection.findChild<QWidget *>(QStringLiteral("Image1")), Qt::LeftButton);
    EXPECT_EQ(collection.LabelStatus()->text(), QStringLiteral("Collected Points with Adjustment"));
    QTest::mouseClick(collection.findChild<QWidget *>(QStringLiteral("Image1")), Qt::LeftButton);
    EXPECT_EQ(collection.LabelStatus()->text(), QStringLiteral("Points without Border"));
    // Without the border the front-left corner stands at X 0 (5 less the 5 mm border).
    EXPECT_TRUE(collection.pointLabel(PointFrontLeft)->text().startsWith(QStringLiteral("*X=0.000")))
        << collection.pointLabel(PointFrontLeft)->text().toStdString();
    QTest::mouseClick(collection.findChild<QWidget *>(QStringLiteral("Image1")), Qt::LeftButton);
    EXPECT_FALSE(collection.LabelStatus()->isVisibleTo(&collection));

    // The viewer: every line, the motion lines corrected, and the running line followed.
    form->actViewVirtualGCodeExecute();
    TfrmGCodeVirtual &viewer = *windows->GCodeVirtual;
    ASSERT_TRUE(viewer.isVisible());
    EXPECT_EQ(viewer.lineCount(), 8);
    QsciScintilla *editor = viewer.GCodeSynEdit()->GCodeSynEdit();
    EXPECT_TRUE(editor->text(4).startsWith(QStringLiteral("G01 X100.0000 Y0.0000 Z-0.8889")))
        << editor->text(4).toStdString();
    form->highlightGCodeLine(5);
    int lineFrom = -1, indexFrom = -1, lineTo = -1, indexTo = -1;
    editor->getSelection(&lineFrom, &indexFrom, &lineTo, &indexTo);
    EXPECT_EQ(lineFrom, 4);

    // Unticked, the job itself runs again.
    box->click();
    EXPECT_FALSE(box->isChecked());
    EXPECT_EQ(commands.RunFileWithPath, job);
}

} // namespace
