// The main window's "Preferences" on the simulated machine: the dialog reads the saved virtual
// points through the controller object, and what is saved reaches the unit shown and the picture.

#include "app/ApplicationWindows.h"
#include "app/ControlPanelForm.h"
#include "panel/ControlPanelCommands.h"
#include "gcode/ToolpathPreview.h"
#include "settings/PreferencesForm.h"
#include "settings/PreferencesObject.h"
#include "support/MainWindowOptions.h"
#include "support/ScriptedDialogs.h"
#include "support/SimSettingsFile.h"

#include <QComboBox>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Each test gets a new main window with its tool windows, built over a temporary startup folder,
// with the simulated machine's settings and scripted answers to every dialog.
class PreferencesActionTest : public ::testing::Test {
protected:
    // The windows are attached and MouseMovesOn is switched off before the first showing, so the
    // setup done by show() already sees them; initialSetupComplete is asserted straight after
    // show().
    void SetUp() override {
        form = std::make_unique<TControlPanelForm>(mainWindowOptions(m_startup));
        windows = std::make_unique<ApplicationWindows>(form.get());
        form->attachWindows(windows.get());
        form->commands()->getPreferences().MouseMovesOn = false;
        form->show();
        ASSERT_TRUE(form->initialSetupComplete());
    }
    // The tool windows are released before the form they were attached to, the same order the
    // program uses when it ends.
    void TearDown() override {
        windows.reset();
        form.reset();
    }
    // Finds the button by its visible text and returns nullptr if no button has it, which
    // openPreferences asserts against.
    QPushButton *preferencesButton() const {
        for (QPushButton *b : form->findChildren<QPushButton *>())
            if (b->text() == QStringLiteral("Preferences"))
                return b;
        return nullptr;
    }
    // Clicks "Preferences" and does `inside` with the dialog on screen.
    void openPreferences(const std::function<void(TPreferencesForm &)> &inside) {
        QPushButton *button = preferencesButton();
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(button->isEnabled());
        bool shown = false;
        // The zero-delay timer fires from the event loop the click enters, so `inside` runs while
        // the dialog is up and `shown` records that it was visible then.
        QTimer::singleShot(0, form.get(), [&] {
            TPreferencesForm &dialog = *windows->PreferencesForm;
            shown = dialog.isVisible();
            inside(dialog);
            // If `inside` already closed the dialog, for example with Ok, it is not closed a
            // second time; otherwise Cancel ends it so that click() returns.
            if (dialog.isVisible())
                dialog.btnClose->click();
        });
        button->click();
        EXPECT_TRUE(shown);
    }
    // WriteOnly truncates, so each call replaces the whole readings file in the startup folder.
    void writePoints(const QByteArray &bytes) const {
        QFile file(m_startup.filePath(QStringLiteral("vtc.kvx")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    SimSettingsFile sim{""};
    ScriptedDialogsGuard dialogs;
    QTemporaryDir m_startup;
    std::unique_ptr<TControlPanelForm> form;
    std::unique_ptr<ApplicationWindows> windows;
};

// The points are stored in millimetres and listed in inches: 25.4 → X=1.000, -0.254 → Z=-0.010,
// 127 → 5.000 and 0.127 → 0.005, while the mesh keeps the second point's X as 254.
TEST_F(PreferencesActionTest, TheSavedPointsAreListedAndAFileNotOursIsDeleted) {
    writePoints("X=25.40000000 Y=0.00000000 Z=-0.25400000\r\n"
                "X=254.00000000 Y=0.00000000 Z=0.00000000\r\n"
                "X=254.00000000 Y=254.00000000 Z=0.00000000\r\n"
                "X=0.00000000 Y=254.00000000 Z=0.00000000\r\n"
                "X=127.00000000 Y=127.00000000 Z=0.12700000\r\n");
    QStringList listed;
    openPreferences([&](TPreferencesForm &dialog) {
        for (int i = 0; i < dialog.lstReadings->count(); ++i)
            listed << dialog.lstReadings->item(i)->text();
    });
    ASSERT_EQ(listed.size(), 5);
    EXPECT_EQ(listed[0], QStringLiteral("Reading 1 : X=1.000 Y=0.000 Z=-0.010"));
    EXPECT_EQ(listed[4], QStringLiteral("Reading 5 : X=5.000 Y=5.000 Z=0.005"));
    EXPECT_DOUBLE_EQ(form->commands()->virtualTableSetup().fiveAxes[1][0], 254)
        << "the points went into the mesh";

    // 37 characters: one short of the shortest line the program writes.
    writePoints("X=0.0000000 Y=0.00000000 Z=0.00000000\r\n");
    // The too-short line is not read as a point: the list is empty and the file is gone
    // afterwards.
    openPreferences([&](TPreferencesForm &dialog) { EXPECT_EQ(dialog.lstReadings->count(), 0); });
    EXPECT_FALSE(QFile::exists(m_startup.filePath(QStringLiteral("vtc.kvx"))));
}

TEST_F(PreferencesActionTest, TheUnitSavedIsTheUnitShownAndAColourChangeRedrawsThePicture) {
    const QString job = m_startup.filePath(QStringLiteral("square.tap"));
    {
        QFile file(job);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("G0 Z0.2\nG0 X0 Y0\nG1 Z-0.1 F20\nG1 X2 Y0\nG1 X2 Y2\nG1 X0 Y2\nG1 X0 Y0\nG0 Z0.2\nM30\n");
    }
    dialogs->expect(QStringLiteral("Do you want to setup this file using virtual zero?"), DialogButton::No);
    form->commands()->LoadGCodeFile(job);
    ASSERT_EQ(form->commands()->RunFileWithPath, job);
    // The image is converted to RGB32 and the alpha byte is masked off, so only the red, green and
    // blue of each pixel are compared.
    auto countColour = [&](QRgb colour) {
        const QImage image = form->preview()->Bitmap().convertToFormat(QImage::Format_RGB32);
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                n += (image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF);
        return n;
    };
    const QRgb lime = qRgb(0, 255, 0);
    // No lime pixels before the change, so any found afterwards come from a redraw.
    ASSERT_EQ(countColour(lime), 0);
    EXPECT_EQ(form->statusPanel(2), QStringLiteral("INCHES"));

    openPreferences([&](TPreferencesForm &dialog) {
        dialog.rbMillimeters->click();
        dialog.ColorBoxLine->setCurrentText(QStringLiteral("Lime"));
        dialogs->expect(QStringLiteral("Changes were saved successfully"));
        dialog.btnOk->click();
    });
    EXPECT_EQ(form->commands()->getPreferences().DefaultUnit, EuMillimeter);
    EXPECT_EQ(form->statusPanel(2), QStringLiteral("MILLIMETERS"));
    EXPECT_GT(countColour(lime), 50) << "the cuts are drawn in the new colour";
    // The flag is clear again once the new colour has been drawn.
    EXPECT_FALSE(form->DisplayColorChanged);
}

// With RunState not idle the button shows the message instead of the dialog; the timer checks the
// dialog stayed hidden, and Idle is restored before TearDown.
TEST_F(PreferencesActionTest, WhileAnOperationRunsThePreferencesWait) {
    form->commands()->RunState = RunPhase::Preparing;
    QTimer::singleShot(0, form.get(), [&] { EXPECT_FALSE(windows->PreferencesForm->isVisible()); });
    dialogs->expect(QStringLiteral("The preferences can be changed when the machine is idle"));
    preferencesButton()->click();
    form->commands()->RunState = RunPhase::Idle;
}

} // namespace
