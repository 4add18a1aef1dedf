/*
 * Plays a compiled G-code program through StreamRun over simulated time, where advance(seconds)
 * moves the run forward. pause and resume ramp the speed down and back up over the given time.
 * Hooks report output changes and operator waits to the caller, and only continueAfterWait ends
 * such a wait. The compiled() helper compiles text with default MotionLimits. The tests trace
 * positions through the ramps and compare run times with the program's planned duration.
 */
#include "GCodeCompiler.h"
#include "StreamRun.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>

namespace drovo {
namespace {

// EXPECT rather than ASSERT, so a compile error is reported and the program is still returned to
// the test.
std::shared_ptr<const CompiledProgram> compiled(const std::string &text) {
    auto program = std::make_shared<CompiledProgram>();
    GCodeCompiler compiler{MotionLimits{}};
    EXPECT_TRUE(compiler.compile(text, *program)) << compiler.error();
    return program;
}

TEST(StreamRun, PauseCoastsAlongThePathAndResumeCarriesOn) {
    StreamRun run(compiled("G1 X100 F600\n"), {}, 1.0, {});
    // F600 is 600 mm/min, which is 10 mm/s.
    run.advance(5.0); // cruising at 10 mm/s by now
    const double x = run.position()[0];
    run.pause(0.5);
    run.advance(0.25);
    EXPECT_TRUE(run.isMoving()) << "still coasting within the ramp";
    run.advance(10.0);
    EXPECT_FALSE(run.isMoving());
    EXPECT_TRUE(run.isPaused());
    // The speed falls linearly from 10 mm/s to 0 over 0.5 s, which covers 10 × 0.5 / 2 = 2.5 mm.
    EXPECT_NEAR(run.position()[0] - x, 10.0 * 0.5 / 2, 1e-9) << "a linear ramp to rest covers half of v * t";
    EXPECT_EQ(run.position()[1], 0.0);

    run.resume(0.5, 1.0);
    run.advance(0.5);
    // The 0.5 s ramp back up adds another 2.5 mm, for 5 mm in total since the pause began.
    EXPECT_NEAR(run.position()[0] - x, 2 * 2.5, 1e-9) << "the ramp back up mirrors the ramp down";
    run.advance(100.0);
    EXPECT_TRUE(run.isFinished());
    EXPECT_EQ(run.position()[0], 100.0);
}

TEST(StreamRun, PlannedTimeIsTheRunTimeAtFullRateAndScalesWithIt) {
    const auto program = compiled("G0 X20\nG1 Y20 F600\nG2 X40 Y20 I10 J0\nG4 P1\nG0 X0 Y0\n");
    for (double rate : {1.0, 0.5, 2.0}) {
        SCOPED_TRACE(rate);
        StreamRun run(program, {}, rate, {});
        const double step = 0.001;
        double t = 0;
        while (!run.isFinished() && t < 1000) {
            run.advance(step);
            t += step;
        }
        // A tolerance of two steps allows for the step in which the run ends part-way.
        EXPECT_NEAR(t, program->durationSeconds / rate, 2 * step);
    }
}

TEST(StreamRun, ToolChangeAndOutputsReachTheMachine) {
    int outputs = 0, waits = 0;
    StreamRun::Hooks hooks;
    hooks.routerOutput = [&](bool on) { outputs = on ? 32 : 0; };
    hooks.operatorWait = [&](const ProgramStep &step) {
        ++waits;
        // M6 T3 is the fourth line of the text, counting from one.
        EXPECT_EQ(step.line, 4);
    };
    StreamRun run(compiled("M3\nG1 X10 F600\nM5\nM6 T3\nG1 X20\n"), {}, 1.0, hooks);
    run.advance(0.01);
    EXPECT_EQ(outputs, 32);
    run.advance(100);
    EXPECT_TRUE(run.isWaiting());
    // M5 came before the tool change, so the output is already off while the run waits.
    EXPECT_EQ(outputs, 0);
    EXPECT_EQ(waits, 1);
    // The run stops at X10, at the end of the move before M6.
    EXPECT_EQ(run.position()[0], 10.0);
    run.resume(0, 1.0); // a pause continuation does not end the wait
    run.advance(100);
    EXPECT_EQ(run.position()[0], 10.0);
    run.continueAfterWait(0, 1.0);
    run.advance(100);
    EXPECT_TRUE(run.isFinished());
    EXPECT_EQ(run.position()[0], 20.0);
}

TEST(StreamRun, FirstMoveStartsFromWhereTheMachineStands) {
    // The run starts at Y5, and the move ends at the program's Y, which is 0.
    StreamRun run(compiled("G1 X10 F600\n"), {0, 5, 0, 0}, 1.0, {});
    run.advance(0.5);
    EXPECT_GT(run.position()[1], 0.0);
    EXPECT_LT(run.position()[1], 5.0) << "heads from Y5 straight to the target";
    run.advance(100);
    EXPECT_EQ(run.position()[1], 0.0);
}

} // namespace
} // namespace drovo
