// The machine operations' own windows with the real dialogs: the touch plate test window's probe
// watch and moves, the offset dialog's number filter, and the jog panel's buttons.

#include "support/HangGuard.h"
#include "kestrow/machine/MachineFixture.h"

#include "app/QtMachineDialogs.h"
#include "gcode/NumberText.h"
#include "app/JogPanelForm.h"
#include "machine/SetOffsetForm.h"
#include "machine/TouchPlateTest.h"
#include "settings/HotKeysFile.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <cstdio>
#include <deque>

namespace {

// Answers the real modal windows as an operator would, by looking for them every 5 ms.
class ModalHand final : public QObject {
public:
    using Action = std::function<void(QDialog *)>;

    // Polls every 5 ms because modal windows run their own event loop. A timer created on this
    // thread keeps firing inside that loop, so the hand can answer each window after it opens.
    ModalHand() {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { look(); });
        m_timer.start();
    }
    // Queues one answer for the next window, which must be the touch plate test window. The answer
    // clicks the button chosen by Yes, No or Cancel.
    void answerTouchPlate(TfrmTouchPlateTest::Answer answer) {
        m_actions.push_back([answer](QDialog *d) {
            auto *window = qobject_cast<TfrmTouchPlateTest *>(d);
            ASSERT_NE(window, nullptr)
                << "expected the touch plate test window, got " << d->windowTitle().toStdString();
            switch (answer) {
            case TfrmTouchPlateTest::Answer::Yes:
                window->yesButton()->click();
                break;
            case TfrmTouchPlateTest::Answer::No:
                window->noButton()->click();
                break;
            case TfrmTouchPlateTest::Answer::Cancel:
                window->cancelButton()->click();
                break;
            }
        });
    }
    // Queues any action. Actions run in the order they were queued, one action per window that is
    // found.
    void then(Action action) { m_actions.push_back(std::move(action)); }
    int pending() const { return static_cast<int>(m_actions.size()); }
    int touchPlateWindows() const { return m_touchPlateWindows; }

private:
    // Looks only at the active modal widget, and only when it is a QDialog.
    void look() {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        // m_handled stops the same open dialog from using up a second action on later ticks.
        // Because it is a QPointer it clears when that dialog is destroyed.
        if (!dialog || dialog == m_handled || !dialog->isVisible())
            return;
        m_handled = dialog;
        // The material size dialog keeps what it shows when confirmed.
        if (dialog->objectName() == QStringLiteral("TfrmMaterialSize")) {
            // Accepting the material size dialog uses up no queued action, so tests never need to
            // plan for it.
            dialog->accept();
            return;
        }
        if (qobject_cast<TfrmTouchPlateTest *>(dialog))
            ++m_touchPlateWindows;
        // A window with no action queued for it counts as a test failure. It is rejected so that
        // the modal loop returns.
        if (m_actions.empty()) {
            ADD_FAILURE() << "unplanned window " << dialog->windowTitle().toStdString();
            dialog->reject();
            return;
        }
        Action action = std::move(m_actions.front());
        m_actions.pop_front();
        action(dialog);
    }

    QTimer m_timer;
    std::deque<Action> m_actions;
    QPointer<QDialog> m_handled;
    int m_touchPlateWindows = 0;
};

class MachineWindowsTest : public MachineFixture {
protected:
    using MachineFixture::MachineFixture;
    // Gives the fixture the real Qt dialogs, so the machine operations open the windows that the
    // hand answers.
    std::unique_ptr<MachineDialogs> makeMachineDialogs() override {
        return std::make_unique<QtMachineDialogs>(nullptr);
    }
    // Built with each test and starts polling at once, before any operation can open a window.
    ModalHand modal;
};

class TouchPlateWindowTest : public MachineWindowsTest {};

TEST_F(TouchPlateWindowTest, TestWindowShowsTheCircuitStateWhileOpen) {
    bool sawOpen = false, sawComplete = false;
    modal.then([&](QDialog *d) {
        auto *w = qobject_cast<TfrmTouchPlateTest *>(d);
        ASSERT_NE(w, nullptr);
        EXPECT_TRUE(w->probeCheckRunning());
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return w->readyLabel()->isVisibleTo(w) && !w->successLabel()->isVisibleTo(w); }));
        sawOpen = true;
        // Sets the simulated probe as touched, so the window should switch from the ready label to
        // the success label. Clearing it afterwards leaves the probe open for any later step.
        drovoSimSetProbeTouched(1);
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return w->successLabel()->isVisibleTo(w) && !w->readyLabel()->isVisibleTo(w); }));
        sawComplete = true;
        drovoSimSetProbeTouched(0);
        w->cancelButton()->click();
        // Cancel also ends the probe watch the window started.
        EXPECT_FALSE(w->probeCheckRunning());
    });
    task([&] {
        commands->touchPlate().getOffset(2, TouchPlateProbe::RiseFirst::No,
                                         TouchPlateProbe::ProbeDirection::Negative);
    });
    EXPECT_TRUE(sawOpen);
    EXPECT_TRUE(sawComplete);
}

TEST_F(TouchPlateWindowTest, RaiseRouterRetractsThicknessPlusClearanceOnce) {
    moveTo({0, 0, -20, 0});
    modal.then([&](QDialog *d) {
        auto *w = qobject_cast<TfrmTouchPlateTest *>(d);
        ASSERT_NE(w, nullptr);
        w->raiseButton()->click();
        w->cancelButton()->click();
    });
    task([&] {
        commands->touchPlate().getOffset(2, TouchPlateProbe::RiseFirst::No,
                                         TouchPlateProbe::ProbeDirection::Negative);
    });
    // Starting at Z -20, a single raise adds the 3 mm plate thickness and the 1.27 mm clearance,
    // ending at -15.73.
    EXPECT_NEAR(position()[2], -20.0 + 3.0 + 1.27, 1e-6);
}

TEST_F(TouchPlateWindowTest, JogCloserMovesTowardTheMaterialUntilReleased) {
    moveTo({0, 0, -20, 0});
    double atRelease = 0;
    modal.then([&](QDialog *d) {
        auto *w = qobject_cast<TfrmTouchPlateTest *>(d);
        ASSERT_NE(w, nullptr);
        // Queued on the window, so the wait and the release run from the event loop rather than
        // inline, after the press below has been emitted.
        QTimer::singleShot(0, w, [&, w] {
            // Released once the bit has come closer.
            EXPECT_TRUE(QTest::qWaitFor([&] { return position()[2] < -22; }, HangGuardMs));
            atRelease = position()[2];
            w->jogCloserButton()->setDown(false);
            emit w->jogCloserButton()->released();
        });
        // Both setDown and the pressed signal are given, matching what a real press produces.
        w->jogCloserButton()->setDown(true);
        emit w->jogCloserButton()->pressed();
        w->cancelButton()->click();
    });
    task([&] {
        commands->touchPlate().getOffset(2, TouchPlateProbe::RiseFirst::No,
                                         TouchPlateProbe::ProbeDirection::Negative);
    });
    const double z = position()[2];
    EXPECT_LT(z, -22.0);
    // Z decreases toward the material, so ending no higher than the release position means the bit
    // was still moving down when released.
    EXPECT_LE(z, atRelease) << "released while moving toward the material";
    // Contact with the plate (top -50 + 3 mm) ends the jog at the latest.
    EXPECT_GE(z, -47.001);
    // The jog is over by the time the operation returns.
    EXPECT_FALSE(commands->IsJogging);
}

TEST_F(MachineWindowsTest, SetOffsetDialogShowsTheOffsetAndItsBoxesTakeOnlySignedNumbers) {
    DisplayUnitGuard unit(UsInches);
    moveTo({10, 10, -10, 0});
    // In inch display, 25.4, 50.8 and -12.7 mm read as 1, 2 and -0.5.
    task([&] { commands->setOffset(TAxes{25.4, 50.8, -12.7, 0}); });
    modal.then([](QDialog *d) {
        auto *f = qobject_cast<TSetOffsetForm *>(d);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->edit(0)->text(), QStringLiteral("1"));
        EXPECT_EQ(f->edit(2)->text(),
                  QStringLiteral("-0") + QChar(localeDecimalSeparator()) + QStringLiteral("5"));
        EXPECT_FALSE(f->aAxisRowVisible());
        f->edit(0)->clear();
        // The filter accepts "-" and "2" and drops "x".
        QTest::keyClicks(f->edit(0), QStringLiteral("-2x"));
        EXPECT_EQ(f->edit(0)->text(), QStringLiteral("-2")) << "the signed-number filter swallows the letter";
        f->setButton()->click();
    });
    // This opens the modal dialog; the action queued above answers it, and the call returns after
    // Set.
    commands->SetOffsetClick(nullptr);
    // X becomes -2 in, which is -50.8 mm. Y keeps its 2 in, which is 50.8 mm.
    EXPECT_NEAR(commands->runOffset[0], -50.8, 1e-9);
    EXPECT_NEAR(commands->runOffset[1], 50.8, 1e-9);
}

// Controller time at wall-clock speed, so the release latency reads in real milliseconds.
class JogReleaseTimingTest : public MachineWindowsTest {
protected:
    // Scale=1 sets the simulated clock to wall-clock speed. A wide X soft limit leaves room for a
    // fast jog to reach its cruising speed.
    JogReleaseTimingTest()
        : MachineWindowsTest(
              "[SoftLimits]\nMinX=-5000\nMaxX=5000\n[Probe]\nAccessory=none\n[Time]\nScale=1\n") {}
    void SetUp() override {
        MachineWindowsTest::SetUp();
        LoadHotKeysDefault(commands->Preferences->HotKeysInfo);
        panel = std::make_unique<TJogPanelForm>(*commands);
        panel->show();
        // Marks the controller as connected and jogging as allowed, so the panel's jog buttons
        // act.
        commands->Enables = Connected | Jog;
        commands->setJogSpeed(JogSpeed::Fast);
    }
    void TearDown() override {
        // The panel holds a reference to the commands, so it is destroyed before the base fixture
        // tears them down.
        panel.reset();
        MachineWindowsTest::TearDown();
    }
    std::unique_ptr<TJogPanelForm> panel;
};

// Measured, not asserted: the figure goes to the log and the test's properties.
TEST_F(JogReleaseTimingTest, ReleaseOfTheButtonStartsTheDeceleration) {
    const double v = commands->drovoConfiguration.MaxVelocity[0];
    const double a = commands->drovoConfiguration.JogAcceleration;
    double atRelease = 0;
    QTimer poll;
    poll.setInterval(1);
    QObject::connect(&poll, &QTimer::timeout, &poll, [&] {
        TDrovoShortString result{};
        drovoApiReadStatus(&result);
        // Cruising: well past the acceleration.
        if (stack->Status.IsMotionInProgress == 0 || stack->Status.Position[0] < v * v / a)
            return;
        poll.stop();
        atRelease = stack->Status.Position[0];
        // The release comes from the timer while mousePress below is still under way.
        QTest::mouseRelease(panel->jogButton(JogButton::XPos), Qt::LeftButton);
    });
    poll.start();
    const double start = position()[0];
    QTest::mousePress(panel->jogButton(JogButton::XPos), Qt::LeftButton);
    // The distance covered after the release includes the time before deceleration began plus the
    // braking distance.
    const double travelled = position()[0] - atRelease;
    const double braking = v * v / (2 * a);
    // The distance beyond pure braking, covered at speed v, gives the delay. For example, with v =
    // 100 mm/s and a = 1000 mm/s², braking takes 5 mm; travelling 5.1 mm gives 0.1 / 100 × 1000 =
    // 1 ms.
    const double latencyMs = (travelled - braking) / v * 1000.0;
    EXPECT_GT(atRelease, start);
    EXPECT_FALSE(commands->IsJogging);
    EXPECT_GE(travelled, braking - 1e-6);
    // The delay is recorded as a test property and printed, but not checked against any limit.
    RecordProperty("release_to_deceleration_ms", QString::number(latencyMs, 'f', 1).toStdString());
    std::printf("release to deceleration: %.1f ms of controller time (%.3f mm beyond braking at %.0f mm/s)\n",
                latencyMs, travelled - braking, v);
}

} // namespace
