/*
 * Pulls and replugs the simulated board's cable with drovoSimSetPlugged and checks what happens.
 * An unplug stops motion and refuses connecting and moving until the cable is back, and a fault
 * set in the configuration text unplugs the board after its time and logs it. An unplug also
 * leaves no program loaded, whether it comes during the load or after it.
 */
#include "SimEnvironment.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

namespace {

TEST(Connection, UnplugIsSeenAndAReconnectWorks) {
    SimEnvironment sim("", 20.0);
    sim.connectConfigured();
    const double axes[6] = {100, 0, 0, 0, 0, 0};
    // The 100 mm move is still under way when the cable is pulled, so the unplug cuts it short.
    ASSERT_EQ(drovoApiStartAccelerationMasked(50, axes, 1, 1), 0);
    drovoSimSetPlugged(0);
    const auto &s = sim.read();
    EXPECT_EQ(s.IsConnected, 0);
    EXPECT_EQ(s.IsMotionInProgress, 0) << "a board without power does not move";
    EXPECT_EQ(s.ErrorNumber, 7) << "the move was cut short";
    // Only a nonzero result is required while unplugged, not a particular code.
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
    // The board's own time stamp, not the wall clock, must show that the 3000 ms have passed.
    EXPECT_GE(sim.status.TimeInMilliseconds, 3000);
    int32_t count = 0;
    drovoApiLogGetCount(&count);
    char entry[DROVO_TEXT_BUFFER_SIZE];
    // The newest log entry sits at count - 1.
    drovoApiLogGetEntry(count - 1, entry);
    EXPECT_STREQ(entry, "USB connection lost");
    drovoSimSetPlugged(1);
    EXPECT_EQ(drovoApiConnect(), 0);
}

// The board loses its memory with the cable: whether the cable came out while the program was
// being compiled or after, a replug finds nothing loaded and a run refused until the next load.
TEST(Connection, AnUnplugLeavesNothingLoaded) {
    // StartLoad returns while the compile is still running, so the false case unplugs mid-load;
    // the true case waits for sim.load to finish first.
    for (const bool loadFinished : {false, true}) {
        SCOPED_TRACE(loadFinished ? "unplugged after the load" : "unplugged during the load");
        SimEnvironment sim("", 20.0);
        sim.connectConfigured();
        std::string job = "G21 G90\nG0 Z5\n";
        for (int i = 0; i < 2000; ++i)
            job += "G1 X" + std::to_string(i % 50) + " Y" + std::to_string(i % 37) + " F600\n";
        const std::string path = sim.writeFile("job.nc", job);
        if (loadFinished)
            ASSERT_TRUE(sim.load(path));
        else
            ASSERT_EQ(drovoApiMotionStreamStartLoad(path.c_str()), 0);
        drovoSimSetPlugged(0);
        EXPECT_EQ(sim.read().IsConnected, 0);
        drovoSimSetPlugged(1);
        ASSERT_EQ(drovoApiConnect(), 0);
        // Long enough for an abandoned compiler to have finished, had it gone on.
        sim.waitFor([](const TStatusStructure &s) { return s.MotionStreamIsLoadInProgress == 0; });
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const TStatusStructure &s = sim.read();
        EXPECT_EQ(s.MotionStreamIsLoaded, 0);
        EXPECT_EQ(s.MotionStreamIsLoadInProgress, 0);
        EXPECT_NE(drovoApiMotionStreamStartRunLoadedProgram(0), 0) << "a program from before the unplug ran";
        EXPECT_EQ(sim.read().IsMotionInProgress, 0);
        // The same file loads again after the replug.
        EXPECT_TRUE(sim.load(path)) << "a fresh load after the replug";
    }
}

} // namespace
