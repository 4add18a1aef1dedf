/*
 * Checks direct moves made through drovoApiStartAccelerationMasked against a rest-to-rest
 * trapezoidal profile computed locally. The tests also cover stopping by deceleration, renaming
 * the position, the soft-limit stop, reset, and refusal while disconnected. Each test polls the
 * status through SimEnvironment::waitFor. It compares reported positions and the simulation clock
 * with the expected profile. The move table runs on one machine, so each expected end position
 * builds on where the previous case stopped.
 */
#include "SimEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

// Distance along a rest-to-rest trapezoid after t seconds.
double trapezoidDistance(double length, double v, double a, double t) {
    // A move too short to reach v becomes a triangle. For example, L = 4 and a = 225 give
    // sqrt(900) = 30 < 80, so v = 30, ta = 0.133 s and da = 2 mm, half the length.
    v = std::min(v, std::sqrt(a * length));
    const double ta = v / a, da = v * v / (2 * a);
    // Cruise time is the distance left after both ramps, at constant v; it is zero when v was
    // capped.
    const double cruise = (length - 2 * da) / v;
    const double total = 2 * ta + cruise;
    if (t <= 0)
        return 0;
    if (t >= total)
        return length;
    if (t < ta)
        return a * t * t / 2;
    if (t < ta + cruise)
        return da + v * (t - ta);
    // Deceleration mirrors acceleration, so it is measured back from the end time.
    const double td = total - t;
    return length - a * td * td / 2;
}

class DirectMotion : public ::testing::Test {
protected:
    SimEnvironment sim{"[Probe]\nAccessory=none\n", 20.0};
    void SetUp() override { sim.connectConfigured(); }
};

// Mask bit 1 selects X, 2 selects Y and 4 selects Z, as the expected positions show. Modes 1 and 2
// add the axes to the current position; mode 0 goes to them.
struct MoveCase {
    const char *name;
    int mode;
    double speed;
    double axes[6];
    int mask;
    double expected[4];
    double acceleration;
    double length;
};

TEST_F(DirectMotion, MoveTimeAndDistanceFollowTheTrapezoid) {
    // These match JogAcceleration and Max3DAcceleration in defaultConfiguration; the jog case,
    // mode 2, uses the jog value.
    const double jogA = 0.7 * 250.0, moveA = 250.0 * 0.9;
    const MoveCase cases[] = {
        {"absolute XY", 0, 40, {30, 40, 0, 0, 0, 0}, 3, {30, 40, 0, 0}, moveA, 50},
        {"relative Z, short: no cruise", 1, 80, {0, 0, -4, 0, 0, 0}, 4, {30, 40, -4, 0}, moveA, 4},
        {"jog segment X", 2, 50, {-25, 0, 0, 0, 0, 0}, 1, {5, 40, -4, 0}, jogA, 25},
        {"speed capped at the maximum", 1, 500, {0, 60, 0, 0, 0, 0}, 2, {5, 100, -4, 0}, moveA, 60},
        {"mask hides unselected axes", 0, 30, {0, 0, 0, 0, 0, 0}, 1, {0, 100, -4, 0}, moveA, 5},
    };
    for (const MoveCase &c : cases) {
        SCOPED_TRACE(c.name);
        // 86 is Max3DVelocity, so the 500 mm/s case is expected at 86.
        const double v = std::min(c.speed, 86.0);
        const TStatusStructure atRest = sim.read();
        // Status times are compared with this simulation clock reading, taken just before the move
        // starts.
        const double before = double(drovoSimClockMilliseconds());
        ASSERT_EQ(drovoApiStartAccelerationMasked(c.speed, c.axes, c.mask, c.mode), 0);
        const auto &start = sim.read();
        EXPECT_EQ(start.IsMotionInProgress, 1);
        EXPECT_EQ(start.IsDirectMotionInProgress, 1);
        double lastMoving = 0, firstStopped = 0;
        ASSERT_TRUE(sim.waitFor([&](const TStatusStructure &s) {
            const double t = (s.TimeInMilliseconds - before) / 1000.0;
            if (s.IsMotionInProgress) {
                lastMoving = t;
                double travelled = 0;
                for (int i = 0; i < 4; ++i)
                    travelled += (s.Position[i] - start.Position[i]) * (s.Position[i] - start.Position[i]);
                // The start lies between `before` and the first read: allow that much time either way.
                const double slack = (start.TimeInMilliseconds - before) / 1000.0 + 0.001;
                // The distance travelled must lie between the profile evaluated slack earlier and
                // slack later, within small float margins.
                EXPECT_GE(std::sqrt(travelled) + 1e-6,
                          trapezoidDistance(c.length, v, c.acceleration, t - slack) - 1e-9);
                EXPECT_LE(std::sqrt(travelled) - 1e-6,
                          trapezoidDistance(c.length, v, c.acceleration, t + slack));
                // Returning false keeps polling while the move runs.
                return false;
            }
            firstStopped = t;
            return true;
        }));
        const double vEff = std::min(v, std::sqrt(c.acceleration * c.length));
        // Ramp up, cruise and ramp down add up to L/v + v/a. For the capped case that is 60/86 +
        // 86/225 = 1.080 s.
        const double expectedTime = c.length / vEff + vEff / c.acceleration;
        // The last moving sample must not come after the end, and the first stopped sample must
        // not come before it, with 2 ms of margin each way.
        EXPECT_LE(lastMoving, expectedTime + 0.002);
        EXPECT_GE(firstStopped, expectedTime - 0.002);
        // sim.status holds the record filled by the last read.
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(sim.status.Position[i], c.expected[i], 1e-9) << "axis " << i;
        // The step counters follow the motion through the configured step sizes.
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(sim.status.RawPositionInSteps[i] - atRest.RawPositionInSteps[i],
                        (c.expected[i] - atRest.Position[i]) * sim.configuration.StepsPerUnit[i], 1.0)
                << "axis " << i;
    }
}

TEST_F(DirectMotion, DecelerationStopsWithinTheRamp) {
    const double axes[6] = {200, 0, 0, 0, 0, 0};
    ASSERT_EQ(drovoApiStartAccelerationMasked(80, axes, 1, 2), 0);
    // Reaching 80 mm/s takes 18.3 mm, so past X = 40 the jog is cruising when deceleration starts.
    ASSERT_TRUE(sim.waitFor([](const TStatusStructure &s) { return s.Position[0] > 40; }));
    const double xBefore = sim.read().Position[0];
    ASSERT_EQ(drovoApiDirectStartDeceleration(), 0);
    const double x0 = sim.read().Position[0];
    // t0 is taken after the deceleration request; it bounds the stopping time.
    const int32_t t0 = sim.status.TimeInMilliseconds;
    int32_t lastMoving = t0;
    ASSERT_TRUE(sim.waitFor([&](const TStatusStructure &s) {
        if (s.IsMotionInProgress)
            lastMoving = s.TimeInMilliseconds;
        return !s.IsMotionInProgress;
    }));
    // From 80 mm/s at the jog acceleration of 175 mm/s^2: 18.3 mm in 0.46 s.
    const double a = 0.7 * 250.0;
    // The ramp began between the reads just before and just after the request.
    EXPECT_LE(sim.read().Position[0] - x0, 80.0 * 80.0 / (2 * a) + 1e-6);
    // Measured from the read just before the request, at least the full stopping distance must
    // have been covered.
    EXPECT_GE(sim.status.Position[0] - xBefore, 80.0 * 80.0 / (2 * a) - 1e-6);
    // The stop must come within 80/175 s, that is 457 ms, plus 1 ms.
    EXPECT_LE(lastMoving - t0, 80.0 / a * 1000 + 1);
    EXPECT_EQ(sim.status.ErrorNumber, 0);
}

TEST_F(DirectMotion, SetPositionRenamesWithoutMoving) {
    int32_t stepsBefore[4];
    std::copy_n(sim.read().RawPositionInSteps, 4, stepsBefore);
    const double renamed[6] = {1, 2, 3, 4, 0, 0};
    ASSERT_EQ(drovoApiSetPosition(renamed), 0);
    const auto &s = sim.read();
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(s.Position[i], renamed[i]);
        // The step counters are the machine position: a new name does not move them.
        EXPECT_EQ(s.RawPositionInSteps[i], stepsBefore[i]) << "axis " << i;
    }
    EXPECT_EQ(s.IsMotionInProgress, 0);
    const double back[6] = {-1, 0, 0, 0, 0, 0};
    // A relative move of -1 from the renamed X of 1 must end at 0, showing that later moves
    // continue from the new name.
    ASSERT_EQ(drovoApiStartAccelerationMasked(50, back, 1, 1), 0);
    ASSERT_TRUE(sim.waitFor([](const TStatusStructure &st) { return !st.IsMotionInProgress; }));
    EXPECT_NEAR(sim.status.Position[0], 0.0, 1e-9);
}

TEST_F(DirectMotion, PlungeWithoutContactStopsOnTheSoftLimitWithAnError) {
    // The machine starts at physical Z -50 and its travel ends at -150: 100 mm further down.
    const double down[6] = {0, 0, -10000, 0, 0, 0};
    // An absolute target far below the travel, with the Z mask only and at full speed.
    ASSERT_EQ(drovoApiStartAccelerationMasked(86, down, 4, 0), 0);
    ASSERT_TRUE(sim.waitFor([](const TStatusStructure &s) { return !s.IsMotionInProgress; }));
    EXPECT_NEAR(sim.status.Position[2], -100.0, 1e-6);
    // Error 3 with "Soft limit" marks the stop at the end of travel.
    EXPECT_EQ(sim.status.ErrorNumber, 3);
    EXPECT_NE(std::string(sim.status.ErrorMessage).find("Soft limit"), std::string::npos);
    // A move further out is refused on the spot; a move back in clears the error.
    ASSERT_EQ(drovoApiStartAccelerationMasked(86, down, 4, 0), 0);
    // The call still returns 0: the refusal shows only as no motion and the error that remains.
    EXPECT_EQ(sim.read().IsMotionInProgress, 0);
    EXPECT_EQ(sim.status.ErrorNumber, 3);
    const double up[6] = {0, 0, 10, 0, 0, 0};
    ASSERT_EQ(drovoApiStartAccelerationMasked(86, up, 4, 1), 0);
    ASSERT_TRUE(sim.waitFor([](const TStatusStructure &s) { return !s.IsMotionInProgress; }));
    EXPECT_EQ(sim.status.ErrorNumber, 0);
    // The relative move of +10 from -100 ends at -90.
    EXPECT_NEAR(sim.status.Position[2], -90.0, 1e-9);
}

TEST_F(DirectMotion, ResetStopsAtOnce) {
    const double axes[6] = {100, 0, 0, 0, 0, 0};
    ASSERT_EQ(drovoApiStartAccelerationMasked(60, axes, 1, 1), 0);
    ASSERT_TRUE(sim.waitFor([](const TStatusStructure &s) { return s.Position[0] > 10; }));
    // Reset arrives while X is still moving.
    ASSERT_EQ(drovoApiReset(), 0);
    const double x = sim.read().Position[0];
    EXPECT_EQ(sim.status.IsMotionInProgress, 0);
    const int32_t since = sim.status.TimeInMilliseconds;
    // Waiting 300 ms on the simulation clock shows that nothing drifts after the reset.
    ASSERT_TRUE(sim.waitFor([&](const TStatusStructure &s) { return s.TimeInMilliseconds - since > 300; }));
    EXPECT_EQ(sim.read().Position[0], x);
}

TEST(DirectMotionRefused, NothingMovesWhileDisconnected) {
    // The machine is never connected, so the move call must fail and the position stay at 0.
    SimEnvironment sim("");
    const double axes[6] = {10, 0, 0, 0, 0, 0};
    EXPECT_NE(drovoApiStartAccelerationMasked(10, axes, 1, 1), 0);
    EXPECT_EQ(sim.read().IsMotionInProgress, 0);
    EXPECT_EQ(sim.status.Position[0], 0.0);
}

} // namespace
