// Jogging on the simulated machine: speeds and segment lengths, step moves and sizes, the probe
// and the stop masks, the speed ladder, and the time from a release to the deceleration.

#include "support/HangGuard.h"
#include "MachineFixture.h"

#include <QTest>

#include <cmath>
#include <vector>

namespace {

using Speed = JogSpeed;
using Button = JogButton;

// Room for whole segments, and nothing on the probe input unless a test fits it.
const QByteArray WideTravel =
    "[SoftLimits]\nMinX=-5000\nMaxX=5000\nMinY=-5000\nMaxY=5000\nMinZ=-5000\nMaxZ=5000\n";

// Adds travel limits wide enough for whole segments to every jog test's simulator setup. It also
// gives each test polling helpers that run on the event loop, because the jog calls block while
// the machine moves.
class JogFixture : public MachineFixture {
protected:
    // A subclass that passes its own `extra` replaces this probe section. JogProbeTest passes a
    // plate here instead of no accessory.
    explicit JogFixture(QByteArray extra = "[Probe]\nAccessory=none\n")
        : MachineFixture(WideTravel + extra) {}
    // Controller time and position at every poll the jog loop makes.
    struct Sample {
        // Read from the controller status (TimeInMilliseconds), so speeds are worked out against
        // machine time rather than wall time.
        int32_t time;
        TAxes position;
    };
    // Filled by sampleWhileMoving and read by cruiseSpeed. Nothing here clears it, so it holds one
    // run's polls per test object.
    std::vector<Sample> samples;
    // The timer polls every 2 ms whenever the jog loop lets the event loop run. It belongs to
    // `context`, so it is deleted, and sampling ends, when the test's context object goes out of
    // scope.
    void sampleWhileMoving(QObject *context) {
        auto *timer = new QTimer(context);
        timer->setInterval(2);
        QObject::connect(timer, &QTimer::timeout, context, [this] {
            const TStatusStructure &s = stack->Status;
            // Only polls taken while motion is in progress are kept, so the idle time before the
            // start and after the stop does not lower the speeds cruiseSpeed works out.
            if (s.IsMotionInProgress != 0)
                samples.push_back({s.TimeInMilliseconds, stack->getPosition()});
        });
        timer->start();
    }
    // Runs `action` at the first poll where `condition` holds, without blocking the jog loop.
    void whenTrue(QObject *context, std::function<bool()> condition, std::function<void()> action) {
        auto *timer = new QTimer(context);
        timer->setInterval(2);
        QObject::connect(timer, &QTimer::timeout, context, [timer, condition, action] {
            if (!condition())
                return;
            // The timer is stopped before `action` runs. The action may itself spin the event
            // loop, and a timer still running could then fire the action a second time.
            timer->stop();
            action();
        });
        timer->start();
    }
    // The fastest speed seen over any 200 ms of controller time: the cruise speed.
    double cruiseSpeed(int axis) const {
        // For each sample i, the inner loop finds the first later sample at least 200 ms on, takes
        // the average speed over that window, and then breaks. The best window wins, which is the
        // cruise, because windows that overlap the ramps are slower. Example: i at t=0, x=0 and j
        // at t=202, x=20 give 20 / 0.202 = 99.0 mm/s. If no pair of samples spans 200 ms, the
        // result is 0.
        double best = 0;
        for (size_t i = 0; i < samples.size(); ++i)
            for (size_t j = i + 1; j < samples.size(); ++j)
                if (samples[j].time - samples[i].time >= 200) {
                    const double v = std::abs(samples[j].position[axis] - samples[i].position[axis]) /
                                     ((samples[j].time - samples[i].time) / 1000.0);
                    best = std::max(best, v);
                    break;
                }
        return best;
    }
};

// `percent` is the JogVelocityPercentage the speed should give on that axis and direction.
// `segment` is the expected length of one unheld jog in millimetres.
struct SegmentCase {
    const char *name;
    Speed speed;
    int axis;
    int direction;
    int32_t percent;
    double segment;
};

class JogSegmentTest : public JogFixture, public ::testing::WithParamInterface<SegmentCase> {};

// One test per SegmentCase below. Each checks the speed setting, the distance of a single segment
// and, where the run is long enough, the cruise speed against the axis maximum.
TEST_P(JogSegmentTest, RunsOneSegmentAtTheChosenSpeed) {
    const SegmentCase &c = GetParam();
    QObject context;
    sampleWhileMoving(&context);
    commands->setJogSpeed(c.speed);
    const TAxes before = position();
    // Nothing holds the jog: one segment, run to its end.
    task([&] { commands->jogging().StartJog(c.axis, c.direction, 0); });
    const TAxes after = position();
    // The speed setting alone does not fix the percentage. Fast gives 100 on Z upward but 30 on Z
    // downward.
    EXPECT_EQ(commands->JogVelocityPercentage, c.percent);
    EXPECT_NEAR(after[c.axis] - before[c.axis], c.direction * c.segment, 0.01);
    // Expected cruise in mm/s is the percentage of the axis's MaxVelocity. For example, Medium at
    // 50 on Y expects half of MaxVelocity[1].
    const double expected = c.percent / 100.0 * commands->drovoConfiguration.MaxVelocity[c.axis];
    // A short segment at full speed is over in a few polls: too few to see its cruise.
    if (samples.size() >= 2 && samples.back().time - samples.front().time >= 5000)
        EXPECT_NEAR(cruiseSpeed(c.axis), expected, expected * 0.02);
    else
        EXPECT_LE(cruiseSpeed(c.axis), expected * 1.02);
    // The jog flag is cleared once the segment has run out with nothing holding it.
    EXPECT_FALSE(commands->IsJogging);
}

// The name generator turns each case's `name` into the test's name. Z segments are 101.6 mm long;
// the X and Y segments are 1397.0 mm.
INSTANTIATE_TEST_SUITE_P(Speeds, JogSegmentTest,
                         ::testing::Values(SegmentCase{"ZNegFastCappedToward", Speed::Fast, 2, -1, 30, 101.6},
                                           SegmentCase{"ZPosFast", Speed::Fast, 2, +1, 100, 101.6},
                                           SegmentCase{"XPosFast", Speed::Fast, 0, +1, 100, 1397.0},
                                           SegmentCase{"ZNegSlowUncapped", Speed::Slow, 2, -1, 10, 101.6},
                                           SegmentCase{"YNegMedium", Speed::Medium, 1, -1, 50, 1397.0}),
                         [](const auto &info) { return std::string(info.param.name); });

class JogTest : public JogFixture {};

// JogPress returns only once the jog has ended. The release comes from the whenTrue poll that runs
// inside it, so the assertions after the press see the stopped machine.
TEST_F(JogTest, HeldButtonCarriesOnPastTheSegmentAndStopsOnRelease) {
    QObject context;
    commands->setJogSpeed(Speed::Fast);
    const TAxes before = position();
    // Past the end of the first 101.6 mm segment, then let go.
    whenTrue(
        &context, [&] { return before[2] - stack->getPosition()[2] > 150; }, [&] { commands->JogRelease(); });
    commands->JogPress(Button::ZNeg);
    // A travel beyond 150 mm proves the hold carried the jog past the end of its first segment.
    EXPECT_GT(before[2] - position()[2], 150.0);
    EXPECT_FALSE(commands->IsJogging);
    EXPECT_EQ(stack->Status.IsMotionInProgress, 0);
}

// The singleShot fires inside the first StartJog's task once the event loop spins. There it starts
// a nested task for X while Z still moves.
TEST_F(JogTest, ARequestMadeWhileJoggingIsTakenUpWhenTheSegmentEnds) {
    QObject context;
    commands->setJogSpeed(Speed::Fast);
    const TAxes before = position();
    QTimer::singleShot(0, &context, [&] {
        // This waits inside the jog loop's own event processing until Z has moved 20 mm;
        // HangGuardMs caps the wait.
        EXPECT_TRUE(QTest::qWaitFor([&] { return position()[2] - before[2] > 20; }, HangGuardMs));
        // A second press arrives while the first segment runs: it only queues.
        task([&] { commands->jogging().StartJog(0, +1, 0); });
        EXPECT_TRUE(commands->IsJogging);
        EXPECT_TRUE(commands->jogging().jog.request.pending);
    });
    task([&] { commands->jogging().StartJog(2, +1, 0); });
    const TAxes after = position();
    // The queued request did not cut the Z segment short: Z ran its full 101.6 mm first, and then
    // X ran a whole segment within the same outer task.
    EXPECT_NEAR(after[2] - before[2], 101.6, 0.01);
    EXPECT_NEAR(after[0] - before[0], 1397.0, 0.01);
    EXPECT_FALSE(commands->jogging().jog.request.pending);
}

// The millimetre guard makes "2.5" a 2.5 mm step, and the guard puts the shared unit back at the
// end of the test.
TEST_F(JogTest, StepModeMovesOneStepPerPressAndReleaseStopsNothing) {
    DisplayUnitGuard mm(EuMillimeter);
    commands->setJogSpeed(Speed::Step);
    commands->jogging().jog.stepText = QStringLiteral("2.5");
    const TAxes before = position();
    commands->JogPress(Button::XNeg);
    commands->JogRelease();
    // In step mode JogPress returns at once, so this checks the release straight away, while the
    // step is still moving.
    EXPECT_FALSE(stack->stopMovement) << "a release in step mode must not stop the step";
    // The press returned at once; the step finishes on its own.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return position()[0] <= before[0] - 2.5 + 1e-9 && stack->Status.IsMotionInProgress == 0; },
        HangGuardMs));
    EXPECT_NEAR(position()[0], before[0] - 2.5, 1e-6);

    // Two presses in quick succession make two steps, not one and a bit.
    commands->JogPress(Button::XYNegPos);
    commands->JogPress(Button::XYNegPos);
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return position(), stack->Status.IsMotionInProgress == 0; }, HangGuardMs));
    EXPECT_NEAR(position()[0], before[0] - 7.5, 1e-6);
    EXPECT_NEAR(position()[1], before[1] + 5.0, 1e-6);
    EXPECT_FALSE(commands->IsJogging);
}

TEST_F(JogTest, StepInInchesIsConvertedToMillimetres) {
    DisplayUnitGuard inches(UsInches);
    commands->setJogSpeed(Speed::Step);
    commands->jogging().jog.stepText = QStringLiteral("0.1");
    const TAxes before = position();
    commands->JogPress(Button::ZPos);
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return position(), stack->Status.IsMotionInProgress == 0; }, HangGuardMs));
    // 0.1 in × 25.4 = 2.54 mm.
    EXPECT_NEAR(position()[2], before[2] + 2.54, 1e-6);
}

TEST_F(JogTest, AStepTextThatIsNoNumberStopsTheStepWithoutMoving) {
    commands->setJogSpeed(Speed::Step);
    commands->jogging().jog.stepText = QStringLiteral("abc");
    const TAxes before = position();
    // The expected message and its Ok answer are registered before the press that brings the
    // message up.
    dialogs->expect(QStringLiteral("'abc' is not a valid floating point value"), DialogButton::Ok);
    commands->JogPress(Button::XPos);
    EXPECT_EQ(position(), before);
}

struct StepSizeCase {
    const char *name;
    TUnitSize unit;
    const char *start;
    bool increase;
    const char *expected;
};

// In inches a step ranges from 0.001 to 5, and in millimetres from 0.03 to 125. Inside those
// limits a press moves the step tenfold, for example 0.01 → 0.1 and 5 → 0.5.
TEST_F(JogTest, StepSizesStayWithinTheirLimits) {
    const StepSizeCase cases[] = {
        {"InchFloor", UsInches, "0.001", false, "0.001"},
        {"InchCeiling", UsInches, "1", true, "5"},
        {"InchTenfold", UsInches, "0.01", true, "0.1"},
        {"MillimetreCeiling", EuMillimeter, "20", true, "125"},
        {"MillimetreFloor", EuMillimeter, "0.1", false, "0.03"},
        {"MillimetreTenth", EuMillimeter, "5", false, "0.5"},
    };
    for (const StepSizeCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Scoped to one iteration, so each case's unit is put back before the next case.
        DisplayUnitGuard unit(c.unit);
        // Each case starts from Medium, so the last check proves that the size button itself
        // switched to Step.
        commands->setJogSpeed(Speed::Medium);
        commands->jogging().jog.stepText = QString::fromLatin1(c.start);
        task([&] {
            c.increase ? commands->jogging().StepIncreaseButtonMouseDownTask()
                       : commands->jogging().StepDecreaseButtonMouseDownTask();
        });
        EXPECT_EQ(commands->jogging().jog.stepText, QString::fromLatin1(c.expected));
        EXPECT_EQ(commands->jogging().jog.speed, Speed::Step) << "the size buttons select step jogging";
    }
}

// The A step is held separately, in aStepText, and the same buttons move it in 15° steps between 0
// and 360.
TEST_F(JogTest, AStepClimbsIn15DegreesTo360AndFallsTo0) {
    commands->jogging().jog.aStepText = QStringLiteral("45.0");
    QStringList up;
    // Starting from 45, 21 presses give 60, 75, … 360, and the 22nd stays at 360.
    for (int i = 0; i < 22; ++i) {
        task([&] { commands->jogging().StepIncreaseButtonMouseDownTask(); });
        up << commands->jogging().jog.aStepText;
    }
    QStringList expected;
    for (int a = 60; a <= 360; a += 15)
        expected << QString::number(a);
    expected << QStringLiteral("360");
    EXPECT_EQ(up, expected);

    commands->jogging().jog.aStepText = QStringLiteral("45");
    QStringList down;
    // Going down from 45 gives 30, 15 and 0, and a further press stays at 0.
    for (int i = 0; i < 4; ++i) {
        task([&] { commands->jogging().StepDecreaseButtonMouseDownTask(); });
        down << commands->jogging().jog.aStepText;
    }
    EXPECT_EQ(down, (QStringList{"30", "15", "0", "0"}));
}

// The ladder is Step < Slow < Medium < Fast. Stepping past either end keeps the end value; it does
// not wrap around.
TEST_F(JogTest, SpeedChoiceMovesOnePlaceWithoutWrapping) {
    commands->setJogSpeed(Speed::Fast);
    const Speed down[] = {Speed::Medium, Speed::Slow, Speed::Step, Speed::Step};
    for (Speed s : down) {
        commands->jogging().ChangeJogVelocityPercentage(-1);
        EXPECT_EQ(commands->jogging().jog.speed, s);
    }
    const Speed up[] = {Speed::Slow, Speed::Medium, Speed::Fast, Speed::Fast};
    for (Speed s : up) {
        commands->jogging().ChangeJogVelocityPercentage(+1);
        EXPECT_EQ(commands->jogging().jog.speed, s);
    }
}

// A plate on the probe input: contact during a jog stops it, unless the jog began in contact.
class JogProbeTest : public JogFixture {
protected:
    // This replaces JogFixture's default of no accessory with a plate, so the probe input takes
    // part in jogging.
    JogProbeTest()
        : JogFixture("[Probe]\nAccessory=plate\n") {}
};

TEST_F(JogProbeTest, StopMasksOnlyWhenTheProbeIsNotActiveAtTheStart) {
    struct Case {
        const char *name;
        bool touchedAtStart;
        bool stopsAtContact;
    };
    for (const Case c : {Case{"ProbeClear", false, true}, Case{"ProbeActive", true, false}}) {
        SCOPED_TRACE(c.name);
        // The contact state is read into the status before the press, so the jog sees the start
        // condition the case wants.
        drovoSimSetProbeTouched(c.touchedAtStart ? 1 : 0);
        stack->updateStatus();
        commands->setJogSpeed(Speed::Fast);
        const TAxes before = position();
        QObject context;
        double atContact = 0;
        // This runs inside JogPress's loop. It moves 5 mm, clears the contact, moves to 10 mm,
        // then makes a fresh contact and records X there. It then waits up to 10 s for the machine
        // to stop or to pass 20 mm beyond the contact, and releases.
        QTimer::singleShot(0, &context, [&] {
            EXPECT_TRUE(QTest::qWaitFor([&] { return position()[0] - before[0] > 5; }, HangGuardMs));
            drovoSimSetProbeTouched(0);
            EXPECT_TRUE(QTest::qWaitFor([&] { return position()[0] - before[0] > 10; }, HangGuardMs));
            // A new contact: masks set by the jog stop it here.
            drovoSimSetProbeTouched(1);
            atContact = position()[0];
            const bool settled = QTest::qWaitFor(
                [&] {
                    return position(),
                           stack->Status.IsMotionInProgress == 0 || stack->getPosition()[0] - atContact > 20;
                },
                10000);
            EXPECT_TRUE(settled);
            commands->JogRelease();
        });
        commands->JogPress(Button::XPos);
        // With the stop masks set, the machine halts within 2 mm of the new contact. A jog that
        // began in contact runs on past 20 mm.
        const double beyondContact = position()[0] - atContact;
        if (c.stopsAtContact)
            EXPECT_LT(beyondContact, 2.0);
        else
            EXPECT_GT(beyondContact, 20.0);
        // The contact is cleared so the next case, and later tests, start with the probe open.
        drovoSimSetProbeTouched(0);
    }
}

} // namespace
