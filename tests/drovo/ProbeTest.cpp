#include "SimEnvironment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

// The default machine stands 50 mm above the centre of the workpiece, whose top is 47 mm below
// the start with the 3 mm touch plate on it (reported coordinates start at 0).
constexpr double kPlateTop = -47.0;

class Probe : public ::testing::Test {
protected:
    SimEnvironment sim{"", 50.0};
    void SetUp() override { sim.connectConfigured(); }

    // The probing move the program makes: armed input, 5 % of the Z maximum, 10000 mm down.
    void probeDown() {
        ASSERT_EQ(drovoApiSetProbePolarity(1), 0);
        double target[6] = {0, 0, sim.read().Position[2] - 10000, 0, 0, 0};
        ASSERT_EQ(drovoApiStartAccelerationMasked(0.05 * 86.0, target, 4, 0), 0);
        ASSERT_TRUE(sim.waitFor([](const TStatusStructure &s) { return !s.IsMotionInProgress; }));
    }
    void resetPolarity() {
        drovoApiSetProbePolarity(2);
        drovoApiSetProbePolarity(0);
        drovoApiSetStopModeNone();
    }
    void moveZ(double z) {
        const double target[6] = {0, 0, z, 0, 0, 0};
        ASSERT_EQ(drovoApiStartAccelerationMasked(40, target, 4, 0), 0);
        ASSERT_TRUE(sim.waitFor([](const TStatusStructure &s) { return !s.IsMotionInProgress; }));
    }
};

TEST_F(Probe, ProbingStopsAtThePlateTop) {
    struct Surface {
        const char *name;
        double top, tiltX, tiltY;
        double expected; // reported Z of the plate's top under the bit
    };
    // The bit stands over the workpiece's centre, where a tilt changes nothing; then 20 mm off it.
    const Surface surfaces[] = {
        {"flat", -100, 0, 0, kPlateTop},
        {"higher material", -80, 0, 0, -27.0},
        {"tilted, over the centre", -100, 0.05, -0.02, kPlateTop},
    };
    for (const Surface &s : surfaces) {
        SCOPED_TRACE(s.name);
        drovoSimSetSurface(s.top, s.tiltX, s.tiltY);
        moveZ(0);
        probeDown();
        const auto &st = sim.read();
        EXPECT_NEAR(st.Position[2], s.expected, 0.01);
        EXPECT_NEAR(st.ProbePosition[2], st.Position[2], 1e-9);
        EXPECT_EQ(st.IsProbePinActivated, 1);
        EXPECT_EQ(st.IsProbeInputPinOpen, 0) << "the plate closes the circuit";
        EXPECT_EQ(st.ErrorNumber, 0);
        resetPolarity();
    }
    // Off-centre a tilt shows: 20 mm in +X on a 0.05 slope is 1 mm higher.
    drovoSimSetSurface(-100, 0.05, 0);
    moveZ(0);
    const double right[6] = {20, 0, 0, 0, 0, 0};
    ASSERT_EQ(drovoApiStartAccelerationMasked(40, right, 1, 1), 0);
    ASSERT_TRUE(sim.waitFor([](const TStatusStructure &s) { return !s.IsMotionInProgress; }));
    probeDown();
    EXPECT_NEAR(sim.read().Position[2], kPlateTop + 1.0, 0.01);
}

TEST_F(Probe, BackingOffTheContactOpensTheCircuitAgain) {
    probeDown();
    resetPolarity();
    EXPECT_EQ(sim.read().IsProbeInputPinOpen, 0);
    moveZ(kPlateTop + 2);
    EXPECT_EQ(sim.read().IsProbeInputPinOpen, 1);
    EXPECT_EQ(sim.status.IsProbePinActivated, 0);
}

struct JogCase {
    const char *name;
    int32_t masks[6];
    int mode;
    double endZ; // where the 60 mm downward motion ends
};

TEST_F(Probe, JogSegmentStopsOnContactOnlyWhenItsMaskSaysSo) {
    const JogCase cases[] = {
        {"jog, Z masked", {16, 16, 16, 0, 0, 0}, 2, kPlateTop},
        {"jog, nothing masked", {0, 0, 0, 0, 0, 0}, 2, -60},
        {"jog, only X and Y masked", {16, 16, 0, 0, 0, 0}, 2, -60},
        {"relative move ignores the jog masks", {16, 16, 16, 0, 0, 0}, 1, -60},
    };
    for (const JogCase &c : cases) {
        SCOPED_TRACE(c.name);
        moveZ(0);
        ASSERT_EQ(drovoApiSetStopMode(c.masks, 0), 0);
        const double down[6] = {0, 0, -60, 0, 0, 0};
        ASSERT_EQ(drovoApiStartAccelerationMasked(10, down, 4, c.mode), 0);
        ASSERT_TRUE(sim.waitFor([](const TStatusStructure &s) { return !s.IsMotionInProgress; }));
        EXPECT_NEAR(sim.status.Position[2], c.endZ, 0.01);
        ASSERT_EQ(drovoApiSetStopModeNone(), 0);
    }
}

TEST_F(Probe, JogStartedInContactMovesAway) {
    probeDown();
    resetPolarity();
    const int32_t masks[6] = {16, 16, 16, 0, 0, 0};
    ASSERT_EQ(drovoApiSetStopMode(masks, 0), 0);
    const double up[6] = {0, 0, 10, 0, 0, 0};
    ASSERT_EQ(drovoApiStartAccelerationMasked(10, up, 4, 2), 0);
    ASSERT_TRUE(sim.waitFor([](const TStatusStructure &s) { return !s.IsMotionInProgress; }));
    EXPECT_NEAR(sim.status.Position[2], kPlateTop + 10, 1e-6);
}

struct FlagCase {
    const char *name;
    const char *ini;
    bool contact;
    int activated;
    int open;
};

TEST(ProbeInput, FlagsFollowTheAccessoryAndTheContact) {
    const FlagCase cases[] = {
        {"touch plate, clear", "[Probe]\nAccessory=plate\n", false, 0, 1},
        {"touch plate, touching", "[Probe]\nAccessory=plate\n", true, 1, 0},
        {"scan probe, clear", "[Probe]\nAccessory=scanner\n", false, 0, 0},
        {"scan probe, deflected", "[Probe]\nAccessory=scanner\n", true, 1, 1},
        {"nothing plugged in", "[Probe]\nAccessory=none\n", true, 0, 1},
    };
    for (const FlagCase &c : cases) {
        SCOPED_TRACE(c.name);
        SimEnvironment sim(c.ini, 50.0);
        sim.connectConfigured();
        if (c.contact) {
            // Straight down into the material, unarmed, so the bit ends below its top.
            const double down[6] = {0, 0, -60, 0, 0, 0};
            ASSERT_EQ(drovoApiStartAccelerationMasked(40, down, 4, 1), 0);
            ASSERT_TRUE(sim.waitFor([](const TStatusStructure &s) { return !s.IsMotionInProgress; }));
        }
        const auto &s = sim.read();
        EXPECT_EQ(s.IsProbePinActivated, c.activated);
        EXPECT_EQ(s.IsProbeInputPinOpen, c.open);
    }
}

TEST(ProbeInput, OperatorTouchAndAccessorySwapAreSeen) {
    SimEnvironment sim("", 50.0);
    sim.connectConfigured();
    EXPECT_EQ(sim.read().IsProbeInputPinOpen, 1);
    drovoSimSetProbeTouched(1); // the plate held against the bit: circuit complete
    EXPECT_EQ(sim.read().IsProbeInputPinOpen, 0);
    EXPECT_EQ(sim.status.IsProbePinActivated, 1);
    drovoSimSetProbeTouched(0);
    EXPECT_EQ(sim.read().IsProbeInputPinOpen, 1);

    drovoSimSetProbeAccessory(2); // scan probe at rest: closed circuit
    EXPECT_EQ(sim.read().IsProbeInputPinOpen, 0);
    drovoSimSetProbeTouched(1);
    EXPECT_EQ(sim.read().IsProbeInputPinOpen, 1);
    drovoSimSetProbeTouched(0);

    // Without the plate the bit reaches the material itself, 3 mm lower.
    ASSERT_EQ(drovoApiSetProbePolarity(1), 0);
    const double down[6] = {0, 0, -10000, 0, 0, 0};
    ASSERT_EQ(drovoApiStartAccelerationMasked(4.3, down, 4, 0), 0);
    ASSERT_TRUE(sim.waitFor([](const TStatusStructure &s) { return !s.IsMotionInProgress; }));
    EXPECT_NEAR(sim.status.Position[2], -50.0, 0.01);
}

} // namespace
