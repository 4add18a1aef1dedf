// The running job's display: the position at most about fifteen refreshes a second, the running
// line about seven, but a change of the run's state is shown at once.

#include "controller/RunDisplayThrottle.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

TEST(RunDisplayThrottleTest, refreshesAtMostEveryIntervalWhileTheStateStays) {
    struct Case {
        std::chrono::milliseconds interval;
        int fewest;
        int most;
    };
    for (const Case &c : {Case{RunDisplayThrottle::PositionInterval, 13, 16},
                          Case{RunDisplayThrottle::RunningLineInterval, 6, 8}}) {
        RunDisplayThrottle throttle(c.interval);
        const auto t0 = RunDisplayThrottle::Clock::time_point{} + 1h;
        EXPECT_TRUE(throttle.due(1, t0)) << "the first read of a run is shown";
        int shown = 1;
        // A second of reads every 11 ms, as a running job's wait loop makes them.
        for (auto t = t0 + 11ms; t < t0 + 1s; t += 11ms)
            shown += throttle.due(1, t);
        EXPECT_GE(shown, c.fewest) << c.interval.count() << " ms";
        EXPECT_LE(shown, c.most) << c.interval.count() << " ms";
    }
}

TEST(RunDisplayThrottleTest, aChangedStateIsShownAtOnceAndAfterAResetTheFirstReadIs) {
    RunDisplayThrottle throttle(RunDisplayThrottle::RunningLineInterval);
    const auto t0 = RunDisplayThrottle::Clock::time_point{} + 1h;
    ASSERT_TRUE(throttle.due(1, t0));
    EXPECT_FALSE(throttle.due(1, t0 + 5ms));
    EXPECT_TRUE(throttle.due(2, t0 + 6ms)) << "paused, tool change or end: not held back";
    EXPECT_FALSE(throttle.due(2, t0 + 7ms));
    throttle.reset();
    EXPECT_TRUE(throttle.due(2, t0 + 8ms)) << "a new run shows its first read";
    EXPECT_TRUE(throttle.due(2, t0 - 1h)) << "a controller whose clock started again is not held back";
    EXPECT_FALSE(throttle.due(2, t0 - 1h + 1ms));
}

} // namespace
