#include "SimEnvironment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

// A loaded program ready to run on a connected, configured machine.
class JobRun : public ::testing::Test {
protected:
    SimEnvironment sim{"", 50.0};

    void SetUp() override { sim.connectConfigured(); }

    void loadAndRun(const std::string &text) {
        ASSERT_TRUE(sim.load(sim.writeFile("job.tap", text))) << sim.read().ErrorMessage;
        ASSERT_EQ(drovoApiMotionStreamStartRunLoadedProgram(0), 0);
    }
    bool waitForEnd() {
        return sim.waitFor([](const TStatusStructure &s) { return !s.MotionStreamIsRunInProgress; });
    }

    // Bounds of a run's simulated duration that hold however late the polls come: the run
    // started between the clock read before the start call and the first status read, and
    // ended between the last read that saw it running and the first that did not.
    struct Duration {
        double atLeast = 0, atMost = 0;
    };
    Duration runAndMeasure(const std::string &text) {
        Duration d;
        if (!sim.load(sim.writeFile("job.tap", text))) {
            ADD_FAILURE() << sim.read().ErrorMessage;
            return d;
        }
        const double before = double(drovoSimClockMilliseconds());
        EXPECT_EQ(drovoApiMotionStreamStartRunLoadedProgram(0), 0);
        const double started = sim.read().TimeInMilliseconds;
        double lastRunning = started, firstStopped = 0;
        EXPECT_TRUE(sim.waitFor([&](const TStatusStructure &s) {
            if (s.MotionStreamIsRunInProgress)
                lastRunning = s.TimeInMilliseconds;
            else
                firstStopped = s.TimeInMilliseconds;
            return !s.MotionStreamIsRunInProgress;
        }));
        d.atLeast = (lastRunning - started) / 1000.0;
        d.atMost = (firstStopped - before) / 1000.0;
        return d;
    }
};

TEST_F(JobRun, PlannedDurationMatchesTheSimulatedRun) {
    // Rapids, feeds, both arc forms, a helix, short zig-zags and a dwell: about half a minute.
    const std::string program = "%\nG21 G90 G17\nG0 Z5\nG0 X20 Y10\nG1 Z-1 F300\n"
                                "G1 X60 F1200\nG2 X80 Y30 I0 J20\nG3 X60 Y50 R20\nG1 X20 Y50\n"
                                "G2 X20 Y10 Z-2 I0 J-20\n"
                                "G1 X21 Y11\nX22 Y10\nX23 Y11\nX24 Y10\nX25 Y11\nX26 Y10\n"
                                "G4 P1.5\nG0 Z5\nG0 X0 Y0\nM30\n";
    const Duration ran = runAndMeasure(program);
    const double planned = drovoSimPlannedDurationSeconds();
    EXPECT_EQ(sim.read().MotionStreamJobDuration, std::lround(planned));
    ASSERT_GT(planned, 10);
    EXPECT_LE(ran.atLeast, planned * 1.02) << "planned " << planned << " s";
    EXPECT_GE(ran.atMost, planned * 0.98) << "planned " << planned << " s";
    EXPECT_NEAR(sim.status.Position[0], 0.0, 1e-9);
    EXPECT_NEAR(sim.status.Position[2], 5.0, 1e-9);
}

TEST_F(JobRun, FeedRateOverrideShortensTheRun) {
    const std::string program = "G21\nG1 X60 F600\nG1 X0\n"; // 12 s at 100 %
    ASSERT_EQ(drovoApiSetFeedRateOverride(200), 0);
    const Duration ran = runAndMeasure(program);
    const double planned = drovoSimPlannedDurationSeconds();
    EXPECT_LE(ran.atLeast, planned / 2 * 1.02);
    EXPECT_GE(ran.atMost, planned / 2 * 0.98);
}

TEST_F(JobRun, RunsFromTheGCodeStartingPointAndReportsTheLine) {
    const double origin[6] = {10, 20, -1, 0, 0, 0};
    ASSERT_EQ(drovoApiSetGCodeStartingPoint(origin), 0);
    loadAndRun("G21\nG0 X5 Y5\nG1 X15 F300\nG1 Y15\nM30\n");
    bool sawLine3 = false;
    ASSERT_TRUE(sim.waitFor([&](const TStatusStructure &s) {
        // The running line is reported from 0: file line 3 reads 2.
        if (s.MotionStreamLineNumber == 2) {
            sawLine3 = true;
            // While line 3 runs the machine is on its path: Y = 20 + 5, X between 15 and 25.
            EXPECT_NEAR(s.Position[1], 25.0, 1e-6);
            EXPECT_GE(s.Position[0], 15.0 - 1e-6);
            EXPECT_LE(s.Position[0], 25.0 + 1e-6);
        }
        return !s.MotionStreamIsRunInProgress;
    }));
    EXPECT_TRUE(sawLine3);
    EXPECT_NEAR(sim.status.Position[0], 25.0, 1e-9);
    EXPECT_NEAR(sim.status.Position[1], 35.0, 1e-9);
    EXPECT_NEAR(sim.status.Position[2], -1.0, 1e-9);
}

// After a zero set on the material, G53 and G28 go by the machine's own frame (its zero at the
// top of Z travel), never by the zero the operator named: G53 Z-3 ends 3 mm below the top.
TEST_F(JobRun, G53AndG28MoveInTheMachinesFrameWhateverTheZero) {
    const double down[6] = {50, 40, -30, 0, 0, 0};
    ASSERT_EQ(drovoApiStartAccelerationMasked(20, down, 7, 1), 0);
    ASSERT_TRUE(sim.waitFor([](const TStatusStructure &s) { return !s.IsMotionInProgress; }));
    // The zero: the material's top, where the bit now stands.
    const double zero[6] = {0, 0, 0, 0, 0, 0};
    ASSERT_EQ(drovoApiSetPosition(zero), 0);
    ASSERT_EQ(drovoApiSetGCodeStartingPoint(zero), 0);
    const auto machineZ = [this] {
        return sim.read().RawPositionInSteps[2] / sim.configuration.StepsPerUnit[2];
    };
    const double materialTop = machineZ();
    loadAndRun("G21 G90\nG0 Z5\nG53 G0 Z-3\nM0\nG28 G91 Z0\nM30\n");
    ASSERT_TRUE(
        sim.waitFor([](const TStatusStructure &s) { return s.MotionStreamIsWaitingForToolChange != 0; }));
    EXPECT_NEAR(machineZ(), -3, 1e-3) << "3 mm below the top of travel";
    EXPECT_NEAR(sim.status.Position[2], -3 - materialTop, 1e-3) << "as far above the material";
    ASSERT_EQ(drovoApiMotionStreamContinueFromToolChange(0), 0);
    ASSERT_TRUE(waitForEnd());
    EXPECT_NEAR(machineZ(), 0, 1e-3) << "G28 ends at the top of travel";
    EXPECT_NEAR(sim.status.Position[0], 0, 1e-3) << "G28 Z0 moves Z alone";
}

TEST_F(JobRun, PauseStopsWithinTheRampAndContinueKeepsThePath) {
    loadAndRun("G21\nG1 X100 F600\nG1 Y10\nM30\n"); // 10 mm/s along X
    ASSERT_TRUE(sim.waitFor([](const TStatusStructure &s) { return s.Position[0] > 20; }));
    const double ramp = 0.5;
    const double xBefore = sim.read().Position[0];
    ASSERT_EQ(drovoApiMotionStreamPause(ramp), 0);
    const double xAtPause = sim.read().Position[0];
    const int32_t tAtPause = sim.status.TimeInMilliseconds;
    int32_t lastMoving = tAtPause;
    ASSERT_TRUE(sim.waitFor([&](const TStatusStructure &s) {
        if (s.IsMotionInProgress)
            lastMoving = s.TimeInMilliseconds;
        return !s.IsMotionInProgress;
    }));
    const double stoppedAt = sim.read().Position[0];
    // A linear ramp from 10 mm/s to rest over 0.5 s covers 2.5 mm from where the pause came,
    // which lies between the reads just before and just after the call.
    EXPECT_LE(stoppedAt - xAtPause, 10.0 * ramp / 2 + 1e-6);
    EXPECT_GE(stoppedAt - xBefore, 10.0 * ramp / 2 - 1e-6);
    EXPECT_LE(lastMoving - tAtPause, ramp * 1000 + 1);
    EXPECT_EQ(sim.status.IsPaused, 1);
    EXPECT_EQ(sim.status.MotionStreamIsRunInProgress, 1);
    EXPECT_EQ(sim.status.Position[1], 0.0);

    // Held: the machine does not creep.
    const int32_t heldSince = sim.status.TimeInMilliseconds;
    ASSERT_TRUE(
        sim.waitFor([&](const TStatusStructure &s) { return s.TimeInMilliseconds - heldSince > 1000; }));
    EXPECT_EQ(sim.read().Position[0], stoppedAt);

    ASSERT_EQ(drovoApiMotionStreamContinueFromPause(ramp), 0);
    double lastX = stoppedAt;
    ASSERT_TRUE(sim.waitFor([&](const TStatusStructure &s) {
        if (s.Position[1] == 0.0) {
            EXPECT_GE(s.Position[0], lastX); // forward along X only, never a jump back
            lastX = s.Position[0];
        } else {
            EXPECT_NEAR(s.Position[0], 100.0, 1e-9); // the Y move starts where X ended
        }
        return !s.MotionStreamIsRunInProgress;
    }));
    EXPECT_NEAR(sim.status.Position[0], 100.0, 1e-9);
    EXPECT_NEAR(sim.status.Position[1], 10.0, 1e-9);
}

TEST_F(JobRun, ToolChangeWaitsForTheContinuation) {
    loadAndRun("G21\nM3\nG1 X10 F600\nM5\nM6 T2\nG1 X20\nM30\n");
    ASSERT_TRUE(
        sim.waitFor([](const TStatusStructure &s) { return s.MotionStreamIsWaitingForToolChange != 0; }));
    EXPECT_NEAR(sim.read().Position[0], 10.0, 1e-9);
    EXPECT_EQ(sim.status.MotionStreamIsRunInProgress, 1);
    EXPECT_EQ(sim.status.IsMotionInProgress, 0);
    EXPECT_EQ(sim.status.MotionStreamToolNumber, 2);
    EXPECT_EQ(sim.status.MotionStreamLineNumber, 4) << "file line 5, counted from 0";
    EXPECT_EQ(drovoSimOutputPins() & 32, 0) << "M5 before the change switched the router off";

    // A pause continuation does not release a tool change.
    drovoApiMotionStreamContinueFromPause(0.5);
    const int32_t since = sim.read().TimeInMilliseconds;
    ASSERT_TRUE(sim.waitFor([&](const TStatusStructure &s) { return s.TimeInMilliseconds - since > 1000; }));
    EXPECT_EQ(sim.read().MotionStreamIsWaitingForToolChange, 1);
    EXPECT_NEAR(sim.status.Position[0], 10.0, 1e-9);

    ASSERT_EQ(drovoApiMotionStreamContinueFromToolChange(0.0), 0);
    ASSERT_TRUE(waitForEnd());
    EXPECT_NEAR(sim.status.Position[0], 20.0, 1e-9);
    EXPECT_EQ(sim.status.MotionStreamIsWaitingForToolChange, 0);
}

// A tool change with the spindle still on (no M5 before it): the controller switches the router
// off itself before anyone reaches for the bit.
TEST_F(JobRun, ToolChangeSwitchesTheRouterOff) {
    loadAndRun("G21\nM3\nG1 X10 F600\nT1 M6\nG1 X20\nM30\n");
    ASSERT_TRUE(sim.waitFor([](const TStatusStructure &s) { return s.Position[0] > 5; }));
    EXPECT_EQ(drovoSimOutputPins() & 32, 32);
    ASSERT_TRUE(
        sim.waitFor([](const TStatusStructure &s) { return s.MotionStreamIsWaitingForToolChange != 0; }));
    EXPECT_EQ(sim.status.MotionStreamToolNumber, 1);
    EXPECT_EQ(drovoSimOutputPins() & 32, 0);
    ASSERT_EQ(drovoApiMotionStreamContinueFromToolChange(0.0), 0);
    ASSERT_TRUE(waitForEnd());
}

TEST_F(JobRun, ResetEndsARunAtOnceAndSwitchesTheRouterOff) {
    loadAndRun("G21\nM3\nG1 X100 F600\nM30\n");
    ASSERT_TRUE(sim.waitFor([](const TStatusStructure &s) { return s.Position[0] > 5; }));
    EXPECT_EQ(drovoSimOutputPins() & 32, 32);
    ASSERT_EQ(drovoApiReset(), 0);
    const auto &s = sim.read();
    EXPECT_EQ(s.MotionStreamIsRunInProgress, 0);
    EXPECT_EQ(s.IsMotionInProgress, 0);
    EXPECT_EQ(drovoSimOutputPins(), 0);
    const double x = s.Position[0];
    const int32_t since = s.TimeInMilliseconds;
    ASSERT_TRUE(sim.waitFor([&](const TStatusStructure &st) { return st.TimeInMilliseconds - since > 500; }));
    EXPECT_EQ(sim.read().Position[0], x);
    EXPECT_EQ(sim.status.MotionStreamIsLoaded, 1) << "the program stays loaded for another run";
}

TEST_F(JobRun, ProgramLeavingTheTravelIsRefusedBeforeItMoves) {
    // The machine starts 50 mm below the top of its Z travel.
    ASSERT_TRUE(sim.load(sim.writeFile("high.tap", "G21\nG0 X10\nG0 Z60\nM30\n")));
    EXPECT_NE(drovoApiMotionStreamStartRunLoadedProgram(0), 0);
    const auto &s = sim.read();
    EXPECT_EQ(s.MotionStreamIsRunInProgress, 0);
    EXPECT_EQ(s.ErrorNumber, 3);
    EXPECT_STREQ(s.ErrorMessage, "The job would leave the machine's travel in Z by 10.0 mm");
    EXPECT_EQ(s.Position[0], 0.0);
}

} // namespace
