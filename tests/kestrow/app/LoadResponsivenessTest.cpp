// A large job loading on the simulated machine: the window keeps answering while the file is read
// and drawn, shows how far the load has come, and an emergency stop clicked in the middle of it
// reaches the controller before the load does any more work, and ends the load. These tests assert
// the order of events; how long the event loop is held and how soon the click lands are figures,
// measured by bench_job.

#include "app/ApplicationWindows.h"
#include "gcode/GCodeDisplayDockable.h"
#include "gcode/ToolpathPreview.h"
#include "app/ControlPanelForm.h"
#include "panel/ControlPanelCommands.h"
#include "settings/PreferencesObject.h"
#include "settings/VirtualKeys.h"
#include "support/ControllerLog.h"
#include "support/MainWindowOptions.h"
#include "support/ScriptedDialogs.h"
#include "support/SimSettingsFile.h"

#include "drovoApi.h"

#include <QAction>
#include <QCoreApplication>
#include <QFile>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>

namespace {

// A CAM-like job: facing passes of feeds with a small arc at each turn, in the unit shown.
QByteArray largeJob(int lines) {
    QByteArray text;
    text.reserve(lines * 34);
    text += "G90\nG0 Z5\nG0 X0 Y0\nG1 Z-1 F600\n";
    char line[96];
    double y = 0;
    for (int i = 5; i < lines - 2; ++i) {
        const double x = (i % 2 == 0) ? 0.0 : 200.0;
        const int n = i % 3 == 0 ? std::snprintf(line, sizeof line, "G2 X%.3f Y%.3f I0 J0.25\n", x, y + 0.5)
                                 : std::snprintf(line, sizeof line, "G1 X%.3f Y%.3f\n", x, y);
        y = std::fmod(y + 0.01, 300.0);
        text.append(line, n);
    }
    text += "G0 Z5\nM30\n";
    return text;
}

class LoadResponsivenessTest : public ::testing::Test {
protected:
    QString writeJob(const QString &name, const QByteArray &text) const {
        const QString job = m_startup.filePath(name);
        QFile file(job);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        EXPECT_EQ(file.write(text), text.size());
        return job;
    }
    QString writeLargeJob(int lines) const { return writeJob(QStringLiteral("large.tap"), largeJob(lines)); }
    // A small job loaded whole, as the job shown before the next load begins.
    QString loadSmallJob(TControlPanelCommands &commands) {
        const QString small = writeJob(QStringLiteral("first.tap"), "G90\nG0 X1\nM30\n");
        dialogs->expect(QStringLiteral("Do you want to setup this file using virtual zero?"),
                        DialogButton::No);
        commands.LoadGCodeFile(small);
        EXPECT_EQ(commands.RunFileWithPath, small);
        return small;
    }
    // The main window on screen with its other windows, the pointer left alone.
    TControlPanelCommands &openWindow() {
        form = std::make_unique<TControlPanelForm>(mainWindowOptions(m_startup));
        windows = std::make_unique<ApplicationWindows>(form.get());
        form->attachWindows(windows.get());
        form->commands()->getPreferences().MouseMovesOn = false;
        form->show();
        return *form->commands();
    }
    void TearDown() override {
        // Docked windows sit inside the main window: they go first.
        windows.reset();
        form.reset();
    }

    // The large job is in inches and runs over several metres: a machine with room for it, so its
    // load is about answering events, not about the travel.
    SimSettingsFile sim{"[SoftLimits]\nMinX=-100000\nMaxX=100000\nMinY=-100000\nMaxY=100000\n"
                        "MinZ=-100000\nMaxZ=100000\n"};
    ScriptedDialogsGuard dialogs;
    QTemporaryDir m_startup;
    std::unique_ptr<TControlPanelForm> form;
    std::unique_ptr<ApplicationWindows> windows;
};

// Runs `noted` when a mouse press reaches the watched button, before the button acts on it.
class PressWatch : public QObject {
public:
    explicit PressWatch(std::function<void()> noted)
        : m_noted(std::move(noted)) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::MouseButtonPress && m_noted) {
            m_noted();
            m_noted = nullptr;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_noted;
};

QPushButton *buttonWithText(QWidget *parent, const QString &text) {
    for (QPushButton *b : parent->findChildren<QPushButton *>())
        if (b->text() == text)
            return b;
    return nullptr;
}

// Posts a click on `button` as the operator's hand would: press and release.
void postClick(QPushButton *button) {
    const QPointF centre(button->width() / 2.0, button->height() / 2.0);
    QCoreApplication::postEvent(button,
                                new QMouseEvent(QEvent::MouseButtonPress, centre, button->mapToGlobal(centre),
                                                Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
    QCoreApplication::postEvent(button, new QMouseEvent(QEvent::MouseButtonRelease, centre,
                                                        button->mapToGlobal(centre), Qt::LeftButton,
                                                        Qt::NoButton, Qt::NoModifier));
}

// The operator's click arrives while the picture is being drawn (posted as the load shows its
// progress, as a click queued behind the load's work). Regression: the load held the event loop
// for whole passes, so the controller was reset only once the picture was finished.
TEST_F(LoadResponsivenessTest, AnEStopClickedDuringTheLoadIsHandledBeforeTheLoadGoesOnAndEndsIt) {
    const QString job = writeLargeJob(600000);
    TControlPanelCommands &commands = openWindow();
    ASSERT_TRUE(form->initialSetupComplete());
    QPushButton *stop = buttonWithText(form.get(), QStringLiteral("STOP"));
    auto *progress = form->findChild<QProgressBar *>(QStringLiteral("loadProgress"));
    ASSERT_NE(stop, nullptr);
    ASSERT_NE(progress, nullptr);

    // Every step of the load that the progress bar shows.
    int progressShown = 0;
    int shownAtClick = -1;
    int shownAtPress = -1;
    const int resetsBefore = controllerLogEntriesWith("Reset");
    QObject::connect(progress, &QProgressBar::valueChanged, progress, [&](int value) {
        ++progressShown;
        // Past the reading pass: the picture is being drawn.
        if (value >= 40 && shownAtClick < 0) {
            shownAtClick = progressShown;
            postClick(stop);
        }
    });
    PressWatch watch([&] { shownAtPress = progressShown; });
    stop->installEventFilter(&watch);

    dialogs->expect(QStringLiteral("Do you want to setup this file using virtual zero?"), DialogButton::No);
    commands.LoadGCodeFile(job);

    ASSERT_GE(shownAtClick, 0) << "the load never reached its drawing passes";
    ASSERT_GE(shownAtPress, 0) << "the click was never handled";
    EXPECT_EQ(shownAtPress, shownAtClick) << "the load went on before it answered the click";
    EXPECT_EQ(progressShown, shownAtClick) << "the load did more work after the e-stop";
    EXPECT_GT(controllerLogEntriesWith("Reset"), resetsBefore) << "the click reset the controller";
    EXPECT_GT(progressShown, 1) << "the load's progress was shown as it went";
    EXPECT_FALSE(progress->isVisible()) << "no progress once the load is over";
    EXPECT_TRUE(commands.RunFileWithPath.isEmpty()) << "a stopped load leaves nothing to run";
    EXPECT_FALSE(form->fileIsLoaded());
    EXPECT_FALSE(commands.LoadInProgress);
    EXPECT_EQ(commands.RunState, RunPhase::Idle) << "nothing started beside the load";

    // The program goes on: the same job loads whole when nobody stops it.
    dialogs->expect(QStringLiteral("Do you want to setup this file using virtual zero?"), DialogButton::No);
    commands.LoadGCodeFile(job);
    EXPECT_EQ(commands.RunFileWithPath, job);
}

TEST_F(LoadResponsivenessTest, ARedrawAnswersAnEStopAtOnceAndHoldsOffEverythingElseUntilItIsDrawn) {
    const QString job = writeLargeJob(600000);
    TControlPanelCommands &commands = openWindow();
    dialogs->expect(QStringLiteral("Do you want to setup this file using virtual zero?"), DialogButton::No);
    commands.LoadGCodeFile(job);
    ASSERT_EQ(commands.RunFileWithPath, job);
    commands.RefreshStatusAndControls();
    QPushButton *stop = buttonWithText(form.get(), QStringLiteral("STOP"));
    QPushButton *run = buttonWithText(form.get(), QStringLiteral("Run File"));
    ASSERT_NE(stop, nullptr);
    ASSERT_NE(run, nullptr);
    ASSERT_TRUE(run->isEnabled());
    // Same size, same job: the redraw must end on the very picture the load drew.
    const QImage loaded = windows->GCodeDisplay->preview().Bitmap().copy();

    bool fired = false;
    bool redrawing = false;
    bool runHeldOff = false;
    bool pressed = false;
    bool pressedWhileRedrawing = false;
    PressWatch watch([&] {
        pressed = true;
        pressedWhileRedrawing = commands.RedrawInProgress;
    });
    stop->installEventFilter(&watch);
    const int resetsBefore = controllerLogEntriesWith("Reset");
    // The hand moves while the picture is being drawn: the timer fires from the redraw's own answer.
    QTimer::singleShot(30, form.get(), [&] {
        fired = true;
        redrawing = commands.RedrawInProgress;
        runHeldOff = !run->isEnabled();
        postClick(stop);
        // A run asked for by its key while the picture is unfinished is not started either.
        postClick(run);
    });
    windows->GCodeDisplay->FastDisplay();

    ASSERT_TRUE(fired) << "the redraw never answered events";
    EXPECT_TRUE(redrawing);
    EXPECT_TRUE(runHeldOff) << "Run stays disabled while the picture is drawn";
    ASSERT_TRUE(pressed) << "the click was never handled";
    EXPECT_TRUE(pressedWhileRedrawing) << "the click waited for the whole picture";
    EXPECT_GT(controllerLogEntriesWith("Reset"), resetsBefore) << "the click reset the controller";
    EXPECT_FALSE(commands.RedrawInProgress);
    EXPECT_EQ(commands.RunState, RunPhase::Idle) << "nothing was run under the unfinished picture";
    EXPECT_EQ(windows->GCodeDisplay->preview().Bitmap(), loaded) << "the redraw was drawn whole";
    EXPECT_EQ(commands.RunFileWithPath, job) << "an e-stop during a redraw leaves the job loaded";
    commands.RefreshStatusAndControls();
    EXPECT_TRUE(run->isEnabled()) << "once drawn, the job can be run";
}

TEST_F(LoadResponsivenessTest, TheRunKeyDuringALoadStartsNothing) {
    const QString job = writeLargeJob(300000);
    TControlPanelCommands &commands = openWindow();
    // A job loaded before: its Run was enabled when the next load began.
    loadSmallJob(commands);
    commands.RefreshStatusAndControls();
    ASSERT_TRUE(commands.Enables & ControlEnable::Run);

    auto *progress = form->findChild<QProgressBar *>(QStringLiteral("loadProgress"));
    bool pressed = false;
    RunPhase phaseAfterKey = RunPhase::Streaming;
    QObject::connect(progress, &QProgressBar::valueChanged, progress, [&](int value) {
        if (value < 10 || pressed)
            return;
        pressed = true;
        const THotKeysRec &keys = commands.getPreferences().HotKeysInfo;
        commands.CheckShortCut(keys.RunFile1 & 0xFF, keys.RunFile1 & VirtualKeys::ModifierBits, false);
        phaseAfterKey = commands.RunState;
    });
    dialogs->expect(QStringLiteral("Do you want to setup this file using virtual zero?"), DialogButton::No);
    commands.LoadGCodeFile(job);
    ASSERT_TRUE(pressed);
    EXPECT_EQ(phaseAfterKey, RunPhase::Idle) << "the earlier job was not started under the load";
    EXPECT_EQ(commands.RunState, RunPhase::Idle);
    EXPECT_EQ(commands.RunFileWithPath, job);
}

TEST_F(LoadResponsivenessTest, ARecentFileChosenDuringALoadIsRefusedAndTheLoadGoesOn) {
    const QString job = writeLargeJob(300000);
    TControlPanelCommands &commands = openWindow();
    const QString first = loadSmallJob(commands);
    QAction *recent = nullptr;
    for (QAction *action : form->findChildren<QAction *>())
        if (action->data().toString() == first)
            recent = action;
    ASSERT_NE(recent, nullptr) << "the first job is in Recent Files";

    auto *progress = form->findChild<QProgressBar *>(QStringLiteral("loadProgress"));
    bool chosen = false;
    QObject::connect(progress, &QProgressBar::valueChanged, progress, [&](int value) {
        if (value < 10 || chosen)
            return;
        chosen = true;
        recent->trigger();
    });
    dialogs->expect(QStringLiteral("Do you want to setup this file using virtual zero?"), DialogButton::No);
    dialogs->expect(first + QStringLiteral(" was not loaded: a job or another operation is under way."),
                    DialogButton::Ok);
    commands.LoadGCodeFile(job);
    ASSERT_TRUE(chosen);
    EXPECT_EQ(commands.RunFileWithPath, job) << "the load under way went on to its end";
    EXPECT_TRUE(form->fileIsLoaded());
    EXPECT_EQ(commands.GCodeFileName, QStringLiteral("large.tap")) << "the file shown is the one loaded";
}

TEST_F(LoadResponsivenessTest, ClosingTheWindowDuringTheLoadEndsTheLoad) {
    const QString job = writeLargeJob(300000);
    TControlPanelCommands &commands = openWindow();
    auto *progress = form->findChild<QProgressBar *>(QStringLiteral("loadProgress"));
    bool closed = false;
    QObject::connect(progress, &QProgressBar::valueChanged, progress, [&](int value) {
        if (value >= 10 && !closed) {
            closed = true;
            form->close();
        }
    });
    dialogs->expect(QStringLiteral("Do you want to setup this file using virtual zero?"), DialogButton::No);
    dialogs->expect(QStringLiteral("Are you sure you want to close"), DialogButton::Yes);
    commands.LoadGCodeFile(job);
    EXPECT_TRUE(closed);
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(commands.RunFileWithPath.isEmpty()) << "the load ended with the window";
    EXPECT_FALSE(commands.LoadInProgress);
}

} // namespace
