#include "SimEnvironment.h"

#include <gtest/gtest.h>

namespace {

TEST(Connection, UnplugIsSeenAndAReconnectWorks) {
    SimEnvironment sim("", 20.0);
    sim.connectConfigured();
    const double axes[6] = {100, 0, 0, 0, 0, 0};
    ASSERT_EQ(drovoApiStartAccelerationMasked(50, axes, 1, 1), 0);
    drovoSimSetPlugged(0);
    const auto &s = sim.read();
    EXPECT_EQ(s.IsConnected, 0);
    EXPECT_EQ(s.IsMotionInProgress, 0) << "a board without power does not move";
    EXPECT_EQ(s.ErrorNumber, 7) << "the move was cut short";
    EXPECT_NE(drovoApiConnect(), 0);
    EXPECT_NE(drovoApiStartAccelerationMasked(50, axes, 1, 1), 0);

    drovoSimSetPlugged(1);
    ASSERT_EQ(drovoApiConnect(), 0);
    EXPECT_EQ(sim.read().IsConnected, 1);
    ASSERT_EQ(drovoApiStartAccelerationMasked(50, axes, 1, 1), 0);
    EXPECT_EQ(sim.read().IsMotionInProgress, 1);
}

TEST(Connection, InjectedUnplugHappensAfterItsTime) {
    SimEnvironment sim("[Faults]\nUnplugAfterMs=3000\n", 50.0);
    sim.connectConfigured();
    EXPECT_EQ(sim.read().IsConnected, 1);
    ASSERT_TRUE(sim.waitFor([](const TStatusStructure &s) { return !s.IsConnected; }));
    EXPECT_GE(sim.status.TimeInMilliseconds, 3000);
    int32_t count = 0;
    drovoApiLogGetCount(&count);
    char entry[DROVO_TEXT_BUFFER_SIZE];
    drovoApiLogGetEntry(count - 1, entry);
    EXPECT_STREQ(entry, "USB connection lost");
    drovoSimSetPlugged(1);
    EXPECT_EQ(drovoApiConnect(), 0);
}

} // namespace
