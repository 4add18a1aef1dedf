#include "support/HangGuard.h"
#include "app/ApplicationWindows.h"
#include "app/ControlPanelForm.h"
#include "panel/ControlPanelCommands.h"
#include "core/CommandStack.h"
#include "gcode/GCodeDockable.h"
#include "gcode/KVX.h"
#include "app/JogPanelForm.h"
#include "app/ReadoutLabel.h"
#include "app/ScanPanelForm.h"
#include "settings/FileList.h"
#include "settings/PreferencesObject.h"
#include "support/MainWindowOptions.h"
#include "support/ScriptedDialogs.h"
#include "support/SimSettingsFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class MainWindowTest : public ::testing::Test {
protected:
    TControlPanelForm::Options options() const { return mainWindowOptions(m_startup); }
    QString writeJob(const QString &name) const {
        const QString path = m_startup.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("G21\nG0 X0 Y0 Z5\nG1 Z-1 F300\nG1 X10 Y10\nM30\n");
        return path;
    }

    SimSettingsFile sim{""};
    ScriptedDialogsGuard dialogs;
    QTemporaryDir m_startup;
};

int visibleIn(const QList<QWidget *> &docked) {
    int count = 0;
    for (QWidget *w : docked)
        count += w->isVisibleTo(w->parentWidget()) ? 1 : 0;
    return count;
}

TEST_F(MainWindowTest, FirstShowingDocksTheTextViewAndTabsSwitchTheRightPane) {
    auto form = std::make_unique<TControlPanelForm>(options());
    ApplicationWindows windows(form.get());
    form->attachWindows(&windows);
    form->commands()->getPreferences().MultiformDocking = false;
    form->show();
    ASSERT_TRUE(form->initialSetupComplete());
    ASSERT_EQ(form->dockedWindows().size(), 1);
    EXPECT_EQ(form->dockedWindows().first(), windows.GCode.get());

    form->tabJogClick();
    form->tabScanClick();
    form->tabGCodeClick();
    EXPECT_EQ(form->dockedWindows().size(), 3);
    EXPECT_EQ(visibleIn(form->dockedWindows()), 1) << "without multi-form docking one tool window at a time";
    EXPECT_TRUE(windows.GCode->isVisibleTo(windows.GCode->parentWidget()));

    // With it, a second window may share the pane, but never a third.
    form->commands()->getPreferences().MultiformDocking = true;
    form->tabJogClick();
    EXPECT_EQ(visibleIn(form->dockedWindows()), 2);
    form->tabScanClick();
    EXPECT_EQ(visibleIn(form->dockedWindows()), 2);
    form.reset(); // the main window may go first: docked windows are handed back, not deleted
}

TEST_F(MainWindowTest, ClosingStoresPositionAndGeometryAndTheNextStartRestoresThem) {
    {
        TControlPanelForm form(options());
        form.show();
        const double block[6] = {123.25, 45.5, -7.125, 0, 0, 0};
        ASSERT_EQ(drovoApiSetPosition(block), 0);
        form.commands()->CommandStack->updateStatus();
        form.resize(1100, 700);
        dialogs->expect(QStringLiteral("Are you sure you want to close"), DialogButton::Yes);
        ASSERT_TRUE(form.close());
    }
    TPreferencesObject stored(TPreferencesObject::Files{m_startup.filePath(QStringLiteral("CPPref.ini")),
                                                        m_startup.filePath(QStringLiteral("HotKeys.kvx"))});
    EXPECT_TRUE(stored.CurrentPosition.startsWith(QStringLiteral("X=123")))
        << stored.CurrentPosition.toStdString();
    EXPECT_EQ(stored.MainFormWidth, 1100);
    EXPECT_EQ(stored.MainFormHeight, 700);

    // The controller was switched off meanwhile and forgot where it stood.
    drovoSimReset();
    TControlPanelForm again(options());
    EXPECT_EQ(again.width(), 1100);
    again.show();
    again.commands()->CommandStack->updateStatus();
    const TAxes position = again.commands()->CommandStack->getPosition();
    EXPECT_NEAR(position[0], 123.25, 1e-6);
    EXPECT_NEAR(position[1], 45.5, 1e-6);
    EXPECT_NEAR(position[2], -7.125, 1e-6);
}

// Where the machine stands is on disk as soon as it comes to rest, not only at a tidy close: after
// a power cut the next start gives the controller its position back.
TEST_F(MainWindowTest, ThePositionAtRestIsOnDiskWithoutAClose) {
    const auto stored = [this] {
        return TPreferencesObject(
                   TPreferencesObject::Files{m_startup.filePath(QStringLiteral("CPPref.ini")),
                                             m_startup.filePath(QStringLiteral("HotKeys.kvx"))})
            .CurrentPosition;
    };
    auto form = std::make_unique<TControlPanelForm>(options());
    form->show();
    const double block[6] = {61.5, 22.25, -3.5, 0, 0, 0};
    ASSERT_EQ(drovoApiSetPosition(block), 0);
    form->commands()->RefreshStatusAndControls();
    EXPECT_TRUE(stored().startsWith(QStringLiteral("X=61.5"))) << stored().toStdString();
    form.reset();

    drovoSimReset();
    TControlPanelForm again(options());
    again.show();
    again.commands()->CommandStack->updateStatus();
    EXPECT_NEAR(again.commands()->CommandStack->getPosition()[1], 22.25, 1e-6);
    EXPECT_TRUE(stored().startsWith(QStringLiteral("X=61.5"))) << "the start does not overwrite it with zero";
}

TEST_F(MainWindowTest, TheLastFileIsOfferedAtStartAndLoadedOnYes) {
    const QString job = writeJob(QStringLiteral("last-job.tap"));
    {
        TPreferencesObject preferences(
            TPreferencesObject::Files{m_startup.filePath(QStringLiteral("CPPref.ini")),
                                      m_startup.filePath(QStringLiteral("HotKeys.kvx"))});
        preferences.CurrentFileTap = job;
        preferences.SaveSettings(1, 1, 614, 964, 440, 0);
    }
    dialogs->expect(QStringLiteral("Would you like to load the last file used? (") + job +
                        QStringLiteral(")"),
                    DialogButton::Yes, QStringLiteral("Load File?"));
    // Every load may be set up on the virtual table; at the first showing the question always comes.
    dialogs->expect(QStringLiteral("Do you want to setup this file using virtual zero?"), DialogButton::No);
    TControlPanelForm form(options());
    form.show();
    // The offer comes once the window is on screen.
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.initialSetupComplete(); }, HangGuardMs));
    EXPECT_EQ(form.commands()->GCodeFileNameWithPath, job);
    EXPECT_EQ(form.commands()->RunFileWithPath, job);
}

TEST_F(MainWindowTest, AFileNamedOnTheCommandLineIsLoadedAtFirstShowingWithoutAQuestion) {
    const QString job = writeJob(QStringLiteral("from-command-line.tap"));
    TControlPanelForm::Options o = options();
    o.arguments = {job};
    TControlPanelForm form(o);
    EXPECT_EQ(form.commands()->getPreferences().CurrentFileTap, job) << "remembered at once";
    EXPECT_TRUE(form.commands()->GCodeFileNameWithPath.isEmpty()) << "but not loaded before the window shows";
    dialogs->expect(QStringLiteral("Do you want to setup this file using virtual zero?"), DialogButton::No);
    form.show();
    EXPECT_TRUE(form.isVisible()) << "the window is shown before the job is read";
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.initialSetupComplete(); }, HangGuardMs));
    EXPECT_EQ(form.commands()->GCodeFileNameWithPath, job);
}

TEST_F(MainWindowTest, FavouriteThatNoLongerExistsWarnsAndKeepsItsPlace) {
    const QString gone = m_startup.filePath(QStringLiteral("gone-away.tap"));
    {
        QFile favorites(m_startup.filePath(QStringLiteral("favorites.kvx")));
        ASSERT_TRUE(favorites.open(QIODevice::WriteOnly));
        favorites.write((gone + QStringLiteral("\r\n")).toUtf8());
    }
    TControlPanelForm form(options());
    ASSERT_EQ(form.commands()->favorites, QStringList{gone});
    dialogs->expect(QStringLiteral("File [") + gone + QStringLiteral("] not found!"));
    form.addFavorite(gone, true); // choosing it again: already the newest, nothing changes
    EXPECT_EQ(form.commands()->favorites, QStringList{gone});
    form.commands()->LoadGCodeFile(gone);
}

} // namespace

namespace {
TEST_F(MainWindowTest, LoadActionAsksForAFileAndRemembersItAsRecent) {
    const QString job = writeJob(QStringLiteral("chosen-job.tap"));
    TControlPanelForm form(options());
    form.show();
    dialogs->expectFile(job);
    dialogs->expect(QStringLiteral("Do you want to setup this file using virtual zero?"), DialogButton::No);
    form.actLoadGCodeExecute();
    EXPECT_EQ(form.commands()->GCodeFileNameWithPath, job);
    EXPECT_EQ(form.commands()->recentFiles, QStringList{job});
    EXPECT_TRUE(form.EnableRun);
    EXPECT_TRUE(form.commands()->PromptToLoadFile) << "the controller must load the new file before a run";

    // Cancelling the dialog loads nothing and keeps what was loaded.
    dialogs->expectFile(QString());
    form.actLoadGCodeExecute();
    EXPECT_EQ(form.commands()->GCodeFileNameWithPath, job);
    EXPECT_TRUE(form.EnableRun);
}
} // namespace

namespace {
TEST_F(MainWindowTest, ClosingWhileTheMachineMovesAsksBothQuestions) {
    TControlPanelForm form(options());
    form.show();
    // A long, slow move so the machine is still moving when the operator closes.
    const double target[6] = {0, 0, 40.0, 0, 0, 0};
    ASSERT_EQ(drovoApiStartAccelerationMasked(1.0, target, AxesMaskZ, 0), 0);
    form.commands()->CommandStack->updateStatus();
    ASSERT_NE(form.commands()->CommandStack->Status.IsMotionInProgress, 0);

    dialogs->expect(
        QStringLiteral(
            "Terminating the application will abort the current program running.  Do you wish to Abort?"),
        DialogButton::No, QStringLiteral("Close Control Panel?"));
    EXPECT_FALSE(form.close()) << "No to the first question keeps the window";

    dialogs->expect(QStringLiteral("Do you wish to Abort?"), DialogButton::Yes);
    dialogs->expect(QStringLiteral("Are you sure you want to close the CNC Pikora Control Panel?"),
                    DialogButton::Yes);
    EXPECT_TRUE(form.close());
    form.commands()->CommandStack->updateStatus();
    EXPECT_EQ(form.commands()->CommandStack->Status.IsMotionInProgress, 0)
        << "closing brings the machine to rest";
}
} // namespace

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>

namespace {
// Real key events through the main window: the arrow key jogs while held and its release stops
// the machine. A jog must also never outlive its key when the key's release can no longer arrive:
// focus leaving the program, a modal dialog over it, the window minimised.
TEST_F(MainWindowTest, ArrowKeyJogsWhileHeldAndStopsOnReleaseOrWhenTheWindowLosesTheKeyboard) {
    struct Case {
        const char *name;
        std::function<void(QWidget *form, QWidget *target)> letGo;
    };
    const Case cases[] = {
        {"key released", [](QWidget *, QWidget *target) { QTest::keyRelease(target, Qt::Key_Right); }},
        {"focus leaves the program",
         [](QWidget *form, QWidget *) {
             QEvent deactivate(QEvent::WindowDeactivate);
             QCoreApplication::sendEvent(form, &deactivate);
         }},
        {"a modal dialog blocks the window",
         [](QWidget *form, QWidget *) {
             QEvent blocked(QEvent::WindowBlocked);
             QCoreApplication::sendEvent(form, &blocked);
         }},
        {"window minimised", [](QWidget *form, QWidget *) { form->showMinimized(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto form = std::make_unique<TControlPanelForm>(options());
        ApplicationWindows windows(form.get());
        form->attachWindows(&windows);
        form->show();
        form->tabJogClick(); // the jog keys act while the jog panel is shown
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        TControlPanelCommands *commands = form->commands();
        commands->RefreshStatusAndControls();
        ASSERT_TRUE(commands->Enables & Jog);
        // Keys go where the operator's typing goes: the focused control, else the window.
        QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : form.get();

        const double startX = commands->CommandStack->getPosition()[0];
        bool movedWhileHeld = false;
        // The jog task waits inside the key press; the letting go arrives while it waits.
        QTimer::singleShot(300, form.get(), [&] {
            commands->CommandStack->updateStatus();
            movedWhileHeld = commands->CommandStack->Status.IsMotionInProgress != 0 &&
                             commands->CommandStack->getPosition()[0] > startX;
            c.letGo(form.get(), target);
        });
        // As a real key press: the short-cut override first, then the press.
        QTest::keyPress(target, Qt::Key_Right);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                commands->CommandStack->updateStatus();
                return commands->CommandStack->Status.IsMotionInProgress == 0 &&
                       commands->CommandStack->CommandStateStackPointer == 0;
            },
            HangGuardMs));
        EXPECT_TRUE(movedWhileHeld);
        EXPECT_FALSE(commands->IsJogging);
    }
}

} // namespace

namespace {
// The recent files are written as a load adds to them, not only at a tidy close: after a crash or a
// power cut the last file loaded is still offered.
TEST_F(MainWindowTest, ALoadedFileIsInTheRecentFilesOnDiskAtOnce) {
    const QString job = writeJob(QStringLiteral("recent-job.tap"));
    auto form = std::make_unique<TControlPanelForm>(options());
    form->show();
    form->commands()->getPreferences().VirtualPrompt = false;
    TKVX::ensureGlobal().UnitSize = EuMillimeter;
    form->commands()->UpdateUnits();
    form->commands()->LoadGCodeFile(job);
    ASSERT_TRUE(form->FileIsLoaded);
    const QStringList onDisk = FileList::read(m_startup.filePath(QStringLiteral("recentFiles.kvx")));
    ASSERT_FALSE(onDisk.isEmpty());
    EXPECT_EQ(onDisk.first(), job);
    dialogs->expect(QStringLiteral("Are you sure you want to close"), DialogButton::Yes);
    ASSERT_TRUE(form->close());
}

// The finishing time is what the operator plans by: at the smallest window, with a long message
// beside it, the time-left field still shows its whole text.
TEST_F(MainWindowTest, TheTimeLeftFieldShowsItsWholeTextAtTheSmallestWindow) {
    auto form = std::make_unique<TControlPanelForm>(options());
    form->show();
    form->resize(TPreferencesObject::MinFormWidth, TPreferencesObject::MinFormHeight);
    form->setStatusPanel(0, QStringLiteral("Running line 123456 of 987654: G1 X123.4567 Y234.5678 "
                                           "Z-1.2345 F1200 (a long comment the post wrote)"));
    const QString text = QStringLiteral("01:23:45 run, 12:34:56 left, done at 23:59");
    form->showTimeLeft(text);
    QApplication::processEvents();
    auto *field = form->findChild<ReadoutLabel *>(QStringLiteral("timeLeft"));
    ASSERT_NE(field, nullptr);
    EXPECT_GE(field->width(), field->fontMetrics().horizontalAdvance(text));
    dialogs->expect(QStringLiteral("Are you sure you want to close"), DialogButton::Yes);
    ASSERT_TRUE(form->close());
}

// The program's own order at the end: the window closes, the other windows go, then the main window.
TEST_F(MainWindowTest, ClosingAndTearingDownInTheProgramsOrderLeavesNothingBehind) {
    const QString job = writeJob(QStringLiteral("teardown-job.tap"));
    auto form = std::make_unique<TControlPanelForm>(options());
    auto windows = std::make_unique<ApplicationWindows>(form.get());
    form->attachWindows(windows.get());
    form->show();
    form->tabJogClick();
    // The job is metric and the display starts in inches: loading it says so once.
    TKVX::ensureGlobal().UnitSize = UsInches;
    form->commands()->UpdateUnits();
    form->commands()->getPreferences().VirtualPrompt = false;
    dialogs->expect(QStringLiteral("Your Unit Size has been changed to Millimeters"));
    form->commands()->LoadGCodeFile(job);
    ASSERT_TRUE(form->FileIsLoaded);
    dialogs->expect(QStringLiteral("Are you sure you want to close"), DialogButton::Yes);
    ASSERT_TRUE(form->close());
    windows.reset();
    form.reset();
    EXPECT_EQ(TControlPanelCommands::instance(), nullptr);
}
} // namespace
