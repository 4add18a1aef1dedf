#include "GCodeInterpreter.h"
#include "MotionPlanner.h"
#include "Trapezoid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <string>
#include <vector>

namespace drovo {
namespace {

std::vector<ProgramStep> interpret(const std::string &text) {
    GCodeInterpreter interpreter;
    std::vector<ProgramStep> steps;
    EXPECT_TRUE(interpreter.run(text, steps)) << interpreter.error();
    return steps;
}

MotionLimits limits() {
    MotionLimits l;
    l.maxVelocity = 100;
    l.maxAcceleration = 200;
    l.axisVelocity = {100, 100, 100, 100};
    l.axisAcceleration = {200, 200, 200, 200};
    return l;
}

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
        const Trapezoid t(length, 0, 1000, 0, 225);
        EXPECT_NEAR(t.duration(), 2 * std::sqrt(length / 225), 1e-9) << length;
    }
    // Rest to rest, 100 mm at 50 mm/s and 200 mm/s^2: 2 s of cruise-equivalent plus 0.25 s.
    EXPECT_NEAR(Trapezoid(100, 0, 50, 0, 200).duration(), 100.0 / 50 + 50.0 / 200, 1e-12);
}

TEST(MotionPlanner, StraightRunsKeepTheirSpeedAndCornersSlow) {
    auto straight = interpret("G1 F3000 X10\nX20\nX30\n");
    auto corner = interpret("G1 F3000 X10\nY10\nX20\n");
    MotionPlanner planner(limits());
    const double straightTime = planner.plan(straight);
    const double cornerTime = planner.plan(corner);
    EXPECT_NEAR(straight[0].exitSpeed, 50, 1e-9) << "no slow-down between collinear moves";
    EXPECT_NEAR(straightTime, Trapezoid(30, 0, 50, 0, 200).duration(), 1e-9);
    EXPECT_LT(corner[0].exitSpeed, 10) << "a right angle is taken slowly";
    EXPECT_GT(cornerTime, straightTime);
}

TEST(MotionPlanner, ProgramStopsStandStillAndDwellsAddTime) {
    auto steps = interpret("G1 F3000 X10\nG4 P1.5\nX20\nM6 T1\nX30\n");
    const double t = MotionPlanner(limits()).plan(steps);
    EXPECT_EQ(steps[0].exitSpeed, 0);
    EXPECT_EQ(steps[2].entrySpeed, 0);
    EXPECT_EQ(steps[2].exitSpeed, 0);
    EXPECT_NEAR(t, 3 * Trapezoid(10, 0, 50, 0, 200).duration() + 1.5, 1e-9);
}

TEST(MotionPlanner, PerAxisLimitsCapTheSpeed) {
    MotionLimits l = limits();
    l.axisVelocity[2] = 10;
    auto steps = interpret("G1 F6000 Z-20\n");
    MotionPlanner(l).plan(steps);
    EXPECT_NEAR(steps[0].cruiseSpeed, 10, 1e-9);
}

} // namespace
} // namespace drovo
