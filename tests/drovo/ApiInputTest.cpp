// What the C interface refuses, seen from outside through the header only: numbers that would
// leave the machine unusable, a configuration it cannot move with, an override out of range,
// and refusals that say why.

#include "SimEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

class ApiInput : public ::testing::Test {
protected:
    ApiInput() { sim.connectConfigured(); }
    SimEnvironment sim{""};

    bool positionIsFinite() {
        const TStatusStructure &s = sim.read();
        return std::all_of(s.Position, s.Position + 4, [](double v) { return std::isfinite(v); });
    }
};

// Regression: a NaN target made the position NaN for good; an infinite one gave a move that never
// ended.
TEST_F(ApiInput, nonFiniteNumbersAreRefusedAndTheMachineStaysUsable) {
    const double good[6] = {1, 2, 3, 0, 0, 0};
    const auto with = [&](int slot, double value) {
        std::vector<double> axes(good, good + 6);
        axes[size_t(slot)] = value;
        return axes;
    };
    const struct {
        const char *name;
        std::function<int32_t()> call;
    } cases[] = {
        {"NaN target", [&] { return drovoApiStartAccelerationMasked(10, with(0, nan).data(), 7, 0); }},
        {"infinite target", [&] { return drovoApiStartAccelerationMasked(10, with(1, inf).data(), 7, 1); }},
        {"NaN in a spare slot",
         [&] { return drovoApiStartAccelerationMasked(10, with(5, nan).data(), 7, 0); }},
        {"NaN jog segment", [&] { return drovoApiStartAccelerationMasked(10, with(2, -inf).data(), 4, 2); }},
        {"infinite speed", [&] { return drovoApiStartAccelerationMasked(inf, good, 7, 0); }},
        {"NaN speed", [&] { return drovoApiStartAccelerationMasked(nan, good, 7, 0); }},
        {"NaN position", [&] { return drovoApiSetPosition(with(0, nan).data()); }},
        {"infinite starting point", [&] { return drovoApiSetGCodeStartingPoint(with(3, inf).data()); }},
        {"NaN scan zero", [&] { return drovoApiAxesSetToZero(with(1, nan).data()); }},
        {"NaN pause ramp", [&] { return drovoApiMotionStreamPause(nan); }},
        {"infinite continue ramp", [&] { return drovoApiMotionStreamContinueFromPause(inf); }},
        {"negative tool change ramp", [&] { return drovoApiMotionStreamContinueFromToolChange(-1); }},
        {"NaN scan limit", [&] { return drovoApiScanStart(100, 5, nan, 2, 0, 1, 1); }},
        {"infinite scan step", [&] { return drovoApiScanStart(100, 5, 5, 2, 0, inf, 1); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.call(), 1);
        EXPECT_TRUE(positionIsFinite());
        EXPECT_EQ(sim.read().IsMotionInProgress, 0);
    }
    // Still a working machine.
    ASSERT_EQ(drovoApiStartAccelerationMasked(50, good, 7, 0), 0);
    ASSERT_TRUE(sim.waitFor([](const TStatusStructure &s) { return !s.IsMotionInProgress; }));
    EXPECT_NEAR(sim.status.Position[0], 1.0, 1e-6);
    EXPECT_NEAR(sim.status.Position[2], 3.0, 1e-6);
}

TEST_F(ApiInput, aConfigurationTheMachineCannotMoveWithIsRefusedWithAMessage) {
    const struct {
        const char *name;
        std::function<void(TConfigurationStructure &)> damage;
        const char *message;
    } cases[] = {
        {"NaN velocity", [](auto &c) { c.Max3DVelocity = nan; },
         "The configuration was refused: Max3DVelocity is nan"},
        {"zero acceleration", [](auto &c) { c.Max3DAcceleration = 0; },
         "The configuration was refused: Max3DAcceleration is 0"},
        {"negative jog acceleration", [](auto &c) { c.JogAcceleration = -5; },
         "The configuration was refused: JogAcceleration is -5"},
        {"zero axis velocity", [](auto &c) { c.MaxVelocity[1] = 0; },
         "The configuration was refused: MaxVelocity of axis 1 is 0"},
        {"infinite axis acceleration", [](auto &c) { c.MaxAcceleration[3] = inf; },
         "The configuration was refused: MaxAcceleration of axis 3 is inf"},
        {"NaN steps", [](auto &c) { c.StepsPerUnit[0] = nan; },
         "The configuration was refused: StepsPerUnit of axis 0 is nan"},
        {"no steps on a used axis", [](auto &c) { c.StepsPerUnit[2] = 0; },
         "The configuration was refused: StepsPerUnit of axis 2 is 0"},
        {"steps of no machine", [](auto &c) { c.StepsPerUnit[1] = -3e9; },
         "The configuration was refused: StepsPerUnit of axis 1 is -3e+09"},
        {"a speed below any sense", [](auto &c) { c.Max3DVelocity = 1e-9; },
         "The configuration was refused: Max3DVelocity is 1e-09"},
        {"five axes", [](auto &c) { c.NumberOfAxes = 5; },
         "The configuration was refused: NumberOfAxes is 5"},
        {"PWM over 100 percent", [](auto &c) { c.MaxPwmInPercent = 255; },
         "The configuration was refused: MaxPwmInPercent is 255"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TConfigurationStructure bad = defaultConfiguration();
        c.damage(bad);
        EXPECT_EQ(drovoApiSetConfiguration(&bad), 1);
        const TStatusStructure &s = sim.read();
        EXPECT_EQ(s.ErrorNumber, DROVO_ERROR_CONFIGURATION);
        EXPECT_STREQ(s.ErrorMessage, c.message);
    }
    // The spare slots may stay 0, as the program sends them.
    TConfigurationStructure sound = defaultConfiguration();
    EXPECT_EQ(drovoApiSetConfiguration(&sound), 0);

    // The previous configuration still drives the machine: a move ends at its target.
    const double target[6] = {5, 0, 0, 0, 0, 0};
    ASSERT_EQ(drovoApiStartAccelerationMasked(50, target, 7, 0), 0);
    ASSERT_TRUE(sim.waitFor([](const TStatusStructure &s) { return !s.IsMotionInProgress; }));
    EXPECT_NEAR(sim.status.Position[0], 5.0, 1e-6);
    EXPECT_EQ(sim.status.ErrorNumber, 0) << "a new move clears the refusal";
}

// Regression: -5 set an override of 0 and froze motion without a word.
TEST_F(ApiInput, theFeedRateOverrideKeepsToItsDocumentedRange) {
    for (const int32_t percent : {-5, 0, int32_t(DROVO_FEED_RATE_OVERRIDE_MAX) + 1}) {
        SCOPED_TRACE(percent);
        EXPECT_EQ(drovoApiSetFeedRateOverride(percent), 1);
        EXPECT_EQ(sim.read().FeedRateOverride, 100);
    }
    for (const int32_t percent :
         {int32_t(DROVO_FEED_RATE_OVERRIDE_MIN), int32_t(DROVO_FEED_RATE_OVERRIDE_MAX), 100}) {
        SCOPED_TRACE(percent);
        EXPECT_EQ(drovoApiSetFeedRateOverride(percent), 0);
        EXPECT_EQ(sim.read().FeedRateOverride, percent);
    }
}

TEST_F(ApiInput, aNullLogBufferIsRefusedLikeEveryOtherNullPointer) {
    EXPECT_EQ(drovoApiLogGetEntry(0, nullptr), 1);
    EXPECT_EQ(drovoApiLogGetCount(nullptr), 1);
}

// Regression: a refused load returned 1 with ErrorNumber 0 and an empty message.
// Regression: 0.001 mm steps over 10 x 100 mm asked for every point up front (about a billion)
// and ended the caller with std::bad_alloc. The grid is counted first and refused with its limit.
TEST_F(ApiInput, aScanGridFinerThanTheLimitIsRefusedBeforeAnythingMoves) {
    const double before = sim.read().Position[0];
    EXPECT_EQ(drovoApiScanStart(100, 10, 100, 2, 0, 0.001, 0.001), 1);
    EXPECT_EQ(sim.read().ErrorNumber, DROVO_ERROR_SCAN_NO_SURFACE);
    EXPECT_NE(std::string(sim.status.ErrorMessage).find("10001 x 100001 points is finer than the 1000000"),
              std::string::npos)
        << sim.status.ErrorMessage;
    EXPECT_EQ(sim.status.IsScanInProgress, 0);
    EXPECT_EQ(sim.status.Position[0], before);
    // A coarser grid over the same area is taken.
    EXPECT_EQ(drovoApiScanStart(100, 10, 100, 2, 0, 1, 1), 0);
    drovoApiReset();
}

// A target orders of magnitude beyond any travel is a slip, not a move: refused, said, nothing moves.
TEST_F(ApiInput, aMoveFarBeyondAnyTravelIsRefusedWithItsAxis) {
    const double before = sim.read().Position[1];
    const double far[6] = {0, 3e9, 0, 0, 0, 0};
    EXPECT_EQ(drovoApiStartAccelerationMasked(50, far, 2, 0), 1);
    EXPECT_EQ(sim.read().ErrorNumber, DROVO_ERROR_SOFT_LIMIT);
    EXPECT_STREQ(sim.status.ErrorMessage,
                 "A move to Y 3e+09 was refused: it lies far beyond any machine's travel");
    EXPECT_EQ(sim.status.IsMotionInProgress, 0);
    EXPECT_EQ(sim.status.Position[1], before);
    // An axis the move leaves alone may hold anything finite.
    EXPECT_EQ(drovoApiStartAccelerationMasked(50, far, 1, 0), 0);
    ASSERT_TRUE(sim.waitFor([](const TStatusStructure &s) { return !s.IsMotionInProgress; }));
}

// Regression: a fine screw far from home wrapped the motor count round to a negative number.
TEST_F(ApiInput, aCounterBeyondThirtyTwoBitsStopsAtTheLimitInsteadOfWrapping) {
    TConfigurationStructure fine = defaultConfiguration();
    fine.StepsPerUnit[0] = 1e7; // the start position is X 300 mm: 3e9 steps
    ASSERT_EQ(drovoApiSetConfiguration(&fine), 0);
    EXPECT_EQ(sim.read().RawPositionInSteps[0], std::numeric_limits<int32_t>::max());
    fine.StepsPerUnit[0] = -1e7;
    ASSERT_EQ(drovoApiSetConfiguration(&fine), 0);
    EXPECT_EQ(sim.read().RawPositionInSteps[0], std::numeric_limits<int32_t>::min());
    TConfigurationStructure sound = defaultConfiguration();
    ASSERT_EQ(drovoApiSetConfiguration(&sound), 0);
}

TEST_F(ApiInput, aRefusedLoadSaysWhyNamingTheFile) {
    const std::string job = sim.writeFile("long.nc", "G21\nG1 X200 F60\nM30\n");
    ASSERT_TRUE(sim.load(job));
    ASSERT_EQ(drovoApiMotionStreamStartRunLoadedProgram(0), 0);
    ASSERT_TRUE(sim.waitFor([](const TStatusStructure &s) { return s.MotionStreamIsRunInProgress != 0; }));

    const std::string other = sim.writeFile("other.nc", "G21\nG0 X1\n");
    EXPECT_EQ(drovoApiMotionStreamStartLoad(other.c_str()), 1);
    EXPECT_EQ(sim.read().ErrorNumber, DROVO_ERROR_LOAD);
    EXPECT_NE(std::string(sim.status.ErrorMessage).find(other), std::string::npos) << sim.status.ErrorMessage;
    EXPECT_NE(std::string(sim.status.ErrorMessage).find("a job is running"), std::string::npos);
    drovoApiReset();

    std::vector<char> unterminated(DROVO_TEXT_BUFFER_SIZE, 'a');
    const struct {
        const char *name;
        const char *path;
    } paths[] = {{"empty", ""}, {"no terminator within 4096 bytes", unterminated.data()}};
    for (const auto &p : paths) {
        SCOPED_TRACE(p.name);
        EXPECT_EQ(drovoApiMotionStreamStartLoad(p.path), 1);
        EXPECT_EQ(sim.read().ErrorNumber, DROVO_ERROR_LOAD);
        EXPECT_NE(std::string(sim.status.ErrorMessage).find("4095 bytes"), std::string::npos)
            << sim.status.ErrorMessage;
    }
}

// Regression: the compiled program went to /tmp/drovo-<pid>-<n>.program, where another local user
// could place a link first and have the compiler write through it.
TEST_F(ApiInput, linksAtTheOldPredictableNamesAreNeverWrittenThrough) {
    const std::string victim = sim.writeFile("victim", "precious");
    const char *tmp = std::getenv("TMPDIR");
    const std::string folder = tmp && *tmp ? tmp : "/tmp";
    std::vector<std::string> links;
    for (int n = 0; n < 64; ++n) {
        links.push_back(folder + "/drovo-" + std::to_string(::getpid()) + "-" + std::to_string(n) +
                        ".program");
        ::unlink(links.back().c_str());
        ASSERT_EQ(::symlink(victim.c_str(), links.back().c_str()), 0);
    }
    const std::string job = sim.writeFile("job.nc", "G21\nG1 X10 F600\n");
    EXPECT_TRUE(sim.load(job)) << sim.status.ErrorMessage;
    std::ifstream in(victim);
    std::string content;
    std::getline(in, content);
    EXPECT_EQ(content, "precious");
    for (const std::string &link : links)
        ::unlink(link.c_str());
}

} // namespace
