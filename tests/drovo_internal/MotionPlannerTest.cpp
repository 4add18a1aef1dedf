/*
 * Tests the speed planning. Trapezoid profiles a single move, MotionPlanner plans a whole list of
 * steps in one pass, and PlanningStream plans the same list fed in batches through a bounded
 * window. Steps come from the interpreter and are planned under limits() of 100 mm/s and 200 mm/s²
 * on every axis, so F3000 (mm/min) cruises at 50 mm/s. The last test requires every window size to
 * give bit-identical steps and duration to a single pass over the whole program.
 */
#include "GCodeInterpreter.h"
#include "MotionPlanner.h"
#include "Trapezoid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace drovo {
namespace {

// Unlike the interpreter tests' helper, this one reports only the message on a refusal.
std::vector<ProgramStep> interpret(const std::string &text) {
    GCodeInterpreter interpreter;
    std::vector<ProgramStep> steps;
    EXPECT_TRUE(interpreter.run(text, steps)) << interpreter.error();
    return steps;
}

// Every axis has the same limits as the path, so direction alone never changes the allowed speed
// unless a test lowers one axis.
MotionLimits limits() {
    MotionLimits l;
    l.maxVelocity = 100;
    l.maxAcceleration = 200;
    l.axisVelocity = {100, 100, 100, 100};
    l.axisAcceleration = {200, 200, 200, 200};
    return l;
}

// Each profile must end exactly at its length. Sampled at 1000 instants, it must never go
// backwards nor advance in one sample more than its cruise speed plus a 50 mm/s margin allows.
TEST(Trapezoid, EndsAtItsLengthAndIsContinuous) {
    const Trapezoid cases[] = {Trapezoid(100, 0, 50, 0, 200), Trapezoid(2, 0, 50, 0, 200),
                               Trapezoid(10, 20, 50, 5, 200), Trapezoid(5, 40, 10, 0, 200)};
    for (const Trapezoid &t : cases) {
        EXPECT_NEAR(t.distanceAt(t.duration()), t.length(), 1e-9);
        double previous = 0;
        for (int i = 1; i <= 1000; ++i) {
            const double s = t.distanceAt(t.duration() * i / 1000);
            EXPECT_GE(s, previous - 1e-12);
            EXPECT_LE(s - previous, (t.cruiseSpeed() + 50) * t.duration() / 1000 + 1e-9);
            previous = s;
        }
    }
    // Regression: a triangle profile whose phases add up to a hair over its length must not be
    // mistaken for an impossible one (it once took 4e12 s to move 2 mm).
    for (double length : {2.0, 0.3, 7.77, 1e-3, 123.456}) {
        // Cruise 1000 is out of reach, so the profile accelerates to the midpoint and brakes,
        // taking 2·sqrt(L/a). For L = 2 and a = 225 that is 2 × 0.0943 ≈ 0.189 s.
        const Trapezoid t(length, 0, 1000, 0, 225);
        EXPECT_NEAR(t.duration(), 2 * std::sqrt(length / 225), 1e-9) << length;
    }
    // Rest to rest, 100 mm at 50 mm/s and 200 mm/s^2: 2 s of cruise-equivalent plus 0.25 s.
    EXPECT_NEAR(Trapezoid(100, 0, 50, 0, 200).duration(), 100.0 / 50 + 50.0 / 200, 1e-12);
}

// Both programs use one planner, so a second plan call must not inherit state from the first.
TEST(MotionPlanner, StraightRunsKeepTheirSpeedAndCornersSlow) {
    auto straight = interpret("G1 F3000 X10\nX20\nX30\n");
    auto corner = interpret("G1 F3000 X10\nY10\nX20\n");
    MotionPlanner planner(limits());
    const double straightTime = planner.plan(straight);
    const double cornerTime = planner.plan(corner);
    EXPECT_NEAR(straight[0].exitSpeed, 50, 1e-9) << "no slow-down between collinear moves";
    // Three collinear 10 mm moves take as long as a single 30 mm rest-to-rest profile.
    EXPECT_NEAR(straightTime, Trapezoid(30, 0, 50, 0, 200).duration(), 1e-9);
    EXPECT_LT(corner[0].exitSpeed, 10) << "a right angle is taken slowly";
    EXPECT_GT(cornerTime, straightTime);
}

// The dwell and the tool change each force the moves around them to stop. That makes three
// rest-to-rest 10 mm profiles plus the 1.5 s dwell. Indices: 0 move, 1 dwell, 2 move, 3 tool
// change, 4 move.
TEST(MotionPlanner, ProgramStopsStandStillAndDwellsAddTime) {
    auto steps = interpret("G1 F3000 X10\nG4 P1.5\nX20\nM6 T1\nX30\n");
    const double t = MotionPlanner(limits()).plan(steps);
    EXPECT_EQ(steps[0].exitSpeed, 0);
    EXPECT_EQ(steps[2].entrySpeed, 0);
    EXPECT_EQ(steps[2].exitSpeed, 0);
    EXPECT_NEAR(t, 3 * Trapezoid(10, 0, 50, 0, 200).duration() + 1.5, 1e-9);
}

// F6000 is 100 mm/s, but a pure Z move is held to Z's own 10 mm/s.
TEST(MotionPlanner, PerAxisLimitsCapTheSpeed) {
    MotionLimits l = limits();
    l.axisVelocity[2] = 10;
    auto steps = interpret("G1 F6000 Z-20\n");
    MotionPlanner(l).plan(steps);
    EXPECT_NEAR(steps[0].cruiseSpeed, 10, 1e-9);
}

// Feeds the steps to a PlanningStream in batches of 37 with the given window size, appends every
// step the callback hands back, and passes the stream's duration out through duration.
std::vector<ProgramStep> planInWindow(const std::vector<ProgramStep> &steps, const MotionLimits &l,
                                      size_t window, double &duration) {
    std::vector<ProgramStep> planned;
    PlanningStream stream(
        l,
        [&](const ProgramStep *s, size_t n) {
            planned.insert(planned.end(), s, s + n);
            return true;
        },
        window);
    // In uneven batches, as the interpreter hands them over.
    for (size_t i = 0; i < steps.size(); i += 37)
        EXPECT_TRUE(stream.add(steps.data() + i, std::min<size_t>(37, steps.size() - i)));
    EXPECT_TRUE(stream.finish());
    duration = stream.duration();
    return planned;
}

// A window of any size plans what one pass over the whole program plans, to the bit: a long run of
// tiny collinear moves (whose speeds hang on a stop far ahead), arcs, a dwell, a tool change and a
// slow Z.
TEST(MotionPlanner, AnyWindowPlansTheWholeProgramsSpeedsExactly) {
    // 3000 moves of 0.01 mm along X build a 30 mm collinear run, whose speeds depend on stops far
    // ahead in the program.
    std::string text = "G21 G90 G1 F3000 X0.010\n";
    char line[64];
    for (int i = 2; i <= 3000; ++i) {
        std::snprintf(line, sizeof line, "X%.3f\n", i * 0.01);
        text += line;
    }
    text += "G2 X40 Y0 I5 J0\nG3 X30 Y0 I-5 J0 Z-2\nG4 P0.5\nG1 X20 Y7\nM6 T2\nG1 Z5 F600\n";
    for (int i = 0; i < 400; ++i) {
        std::snprintf(line, sizeof line, "G1 X%.2f Y%.2f\n", 20 + (i % 7) * 0.3, 7 + i * 0.05);
        text += line;
    }
    text += "G0 X0 Y0 Z0\n";
    const std::vector<ProgramStep> steps = interpret(text);
    ASSERT_GT(steps.size(), 3400u);
    MotionLimits l = limits();
    l.axisVelocity[2] = 10;
    double wholeDuration = 0;
    // A window larger than the program lets the stream see everything at once, giving the
    // reference result.
    const std::vector<ProgramStep> whole = planInWindow(steps, l, steps.size() + 1, wholeDuration);
    ASSERT_EQ(whole.size(), steps.size());
    EXPECT_GT(whole[1500].entrySpeed, 40) << "the collinear run goes at speed";
    // Windows as small as 2 must still match the reference.
    for (size_t window : {2, 3, 5, 64, 1000}) {
        SCOPED_TRACE(window);
        double duration = 0;
        const std::vector<ProgramStep> planned = planInWindow(steps, l, window, duration);
        ASSERT_EQ(planned.size(), whole.size());
        EXPECT_EQ(duration, wholeDuration);
        for (size_t i = 0; i < planned.size(); ++i)
            ASSERT_EQ(std::memcmp(&planned[i], &whole[i], sizeof(ProgramStep)), 0) << "step " << i;
    }
    std::vector<ProgramStep> viaPlan = steps;
    // MotionPlanner::plan over the whole list must give the same duration as the stream.
    EXPECT_EQ(MotionPlanner(l).plan(viaPlan), wholeDuration);
}

} // namespace
} // namespace drovo
