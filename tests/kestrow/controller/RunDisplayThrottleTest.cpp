// The running job's display: at most about thirty refreshes a second, but a change of the run's
// state is shown at once.

#include "controller/RunDisplayThrottle.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

TEST(RunDisplayThrottleTest, refreshesAtMostEveryIntervalWhileTheStateStays) {
    RunDisplayThrottle throttle;
    const auto t0 = RunDisplayThrottle::Clock::time_point{} + 1h;
    EXPECT_TRUE(throttle.due(1, t0)) << "the first read of a run is shown";
    int shown = 1;
    // A second of reads every 11 ms, as a running job's wait loop makes them.
    for (auto t = t0 + 11ms; t < t0 + 1s; t += 11ms)
        shown += throttle.due(1, t);
    EXPECT_GE(shown, 25);
    EXPECT_LE(shown, 31);
}

TEST(RunDisplayThrottleTest, aChangedStateIsShownAtOnceAndAfterAResetTheFirstReadIs) {
    RunDisplayThrottle throttle;
    const auto t0 = RunDisplayThrottle::Clock::time_point{} + 1h;
    ASSERT_TRUE(throttle.due(1, t0));
    EXPECT_FALSE(throttle.due(1, t0 + 5ms));
    EXPECT_TRUE(throttle.due(2, t0 + 6ms)) << "paused, tool change or end: not held back";
    EXPECT_FALSE(throttle.due(2, t0 + 7ms));
    throttle.reset();
    EXPECT_TRUE(throttle.due(2, t0 + 8ms)) << "a new run shows its first read";
}

} // namespace
