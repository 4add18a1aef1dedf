/*
 * Checks connecting and the machine's identity, both with default settings and as overridden by
 * settings text. The tests cover firmware that is too old, a firmware state file, an unplugged
 * machine, the simulated clock and the log. Most tests build a SimEnvironment, which resets the
 * simulation from its INI text. The defaults test instead clears the environment variables and
 * resets directly, so no settings file applies.
 */
#include "SimEnvironment.h"

#include <gtest/gtest.h>

#include <cstring>
#include <algorithm>
#include <string>
#include <vector>

namespace {

// Builds the string from the recorded length rather than from a terminator.
std::string versionText() {
    TDrovoShortString v{};
    drovoApiVersion(&v);
    return std::string(v.text, v.length);
}

// Earlier SimEnvironment instances in this process leave these variables set; without clearing
// them, the reset would read stale settings.
TEST(Startup, DefaultsDescribeAHealthyPluggedInMachine) {
    ::unsetenv("DROVO_SIM_CONFIG");
    ::unsetenv("DROVO_SIM_TIME_SCALE");
    drovoSimReset();
    TStatusStructure status{};
    TConfigurationStructure configuration{};
    // The "x" shows that initialize writes an empty string into the buffer.
    char buffer[DROVO_TEXT_BUFFER_SIZE] = "x";
    ASSERT_EQ(drovoApiInitialize(&status, &configuration, buffer), 0);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(versionText(), "drovoApi.dll 0.9.2065.0");
    ASSERT_EQ(drovoApiConnect(), 0);
    TDrovoShortString result{};
    // The preset 7 shows that reading the status resets the length to 0.
    result.length = 7;
    drovoApiReadStatus(&result);
    EXPECT_EQ(result.length, 0);
    EXPECT_EQ(status.IsConnected, 1);
    EXPECT_EQ(status.ModelNumber, 8303);
    // Outside the serial ranges that would make the program treat the board as an older model.
    EXPECT_FALSE(status.HardwareSerialNumber == 2744 ||
                 (status.HardwareSerialNumber >= 2830 && status.HardwareSerialNumber <= 2870));
    EXPECT_EQ(status.FirmwareIsUpdateRequired, 0);
    EXPECT_EQ(status.MotionStreamIsSdCardPresent, 1);
    drovoApiDisconnect();
}

TEST(Startup, SettingsFileOverridesIdentity) {
    SimEnvironment sim(
        "[Identity]\nVersionText=drovoApi.dll 0.9.2065.1\nserialnumber=2851\nModelNumber=8301\n"
        "FirmwareInstalled=96\nFirmwareRequired=95\n[Machine]\nSdCardPresent=0\n");
    EXPECT_EQ(versionText(), "drovoApi.dll 0.9.2065.1");
    ASSERT_EQ(drovoApiConnect(), 0);
    const auto &s = sim.read();
    EXPECT_EQ(s.HardwareSerialNumber, 2851);
    EXPECT_EQ(s.ModelNumber, 8301);
    EXPECT_EQ(s.FirmwareVersionInstalled, 96);
    EXPECT_EQ(s.FirmwareVersionMinimumRequired, 95);
    // Installed 96 is at least the required 95, so no update is required.
    EXPECT_EQ(s.FirmwareIsUpdateRequired, 0);
    EXPECT_EQ(s.MotionStreamIsSdCardPresent, 0);
}

// As a real board in its loader: it does not connect, and says which firmware it needs.
TEST(Startup, FirmwareTooOldRefusesTheConnectionAndRequiresAnUpdate) {
    struct Case {
        const char *name;
        std::string ini;
        int required;
    };
    // Either a fault flag or explicit versions make the firmware too old; each case states the
    // required version it reports.
    for (const Case &c : {Case{"fault", "[Faults]\nFirmwareTooOld=1\n", 2071},
                          Case{"versions", "[Identity]\nFirmwareInstalled=90\nFirmwareRequired=95\n", 95}}) {
        SCOPED_TRACE(c.name);
        SimEnvironment sim(c.ini);
        EXPECT_EQ(drovoApiConnect(), 1) << "the documented failure, not a number of its own";
        const auto &s = sim.read();
        EXPECT_EQ(s.IsConnected, 0);
        EXPECT_EQ(s.FirmwareIsUpdateRequired, 1);
        EXPECT_EQ(s.FirmwareVersionMinimumRequired, c.required);
        EXPECT_LT(s.FirmwareVersionInstalled, s.FirmwareVersionMinimumRequired);
    }
}

// The first machine only supplies a directory for the state file; it outlives the second machine.
TEST(Startup, TheFirmwareStateFileNamesTheInstalledFirmware) {
    SimEnvironment sim("");
    const auto state = sim.dir() / "firmware";
    std::ofstream(state) << "2071\n";
    SimEnvironment updated("[Identity]\nFirmwareInstalled=2000\nFirmwareRequired=2071\nFirmwareStateFile=" +
                           state.string() + "\n");
    EXPECT_EQ(drovoApiConnect(), 0);
    EXPECT_EQ(updated.read().IsConnected, 1);
    // The state file's value takes the place of FirmwareInstalled=2000, so the installed firmware
    // meets the requirement.
    EXPECT_EQ(updated.read().FirmwareVersionInstalled, 2071);
    EXPECT_EQ(updated.read().FirmwareIsUpdateRequired, 0);
}

TEST(Startup, UnpluggedMachineRefusesToConnect) {
    SimEnvironment sim("[Machine]\nPlugged=0\n");
    EXPECT_NE(drovoApiConnect(), 0);
    EXPECT_EQ(sim.read().IsConnected, 0);
    // Plugging in while running lets the next connect succeed.
    drovoSimSetPlugged(1);
    EXPECT_EQ(drovoApiConnect(), 0);
    EXPECT_EQ(sim.read().IsConnected, 1);
}

TEST(Startup, ClockRunsAtTheTimeScale) {
    SimEnvironment sim("", 100.0);
    drovoApiConnect();
    const int32_t first = sim.read().TimeInMilliseconds;
    // Waits for 2000 ms on the status clock.
    ASSERT_TRUE(sim.waitFor([&](const TStatusStructure &s) { return s.TimeInMilliseconds - first >= 2000; }));
    // The simulation clock and the status time must agree within 200 ms.
    EXPECT_NEAR(double(drovoSimClockMilliseconds()), double(sim.read().TimeInMilliseconds), 200.0);
}

TEST(Log, EntriesFromTheProgramAndTheLibraryReadBackInOrder) {
    SimEnvironment sim("");
    drovoApiConnect();
    TDrovoShortString text{};
    const std::string message = "move 2 0.1 0.2 0.3";
    text.length = uint8_t(message.size());
    std::memcpy(text.text, message.data(), message.size());
    // The entry is added between connecting and sending the configuration, so it must appear
    // between their log entries.
    ASSERT_EQ(drovoLogAdd(&text), 0);
    sim.configuration = defaultConfiguration();
    ASSERT_EQ(drovoApiSetConfiguration(&sim.configuration), 0);

    int32_t count = 0;
    ASSERT_EQ(drovoApiLogGetCount(&count), 0);
    // At least three entries: the connection, the added entry and the configuration.
    ASSERT_GE(count, 3);
    char buffer[DROVO_TEXT_BUFFER_SIZE];
    std::vector<std::string> entries;
    for (int i = 0; i < count; ++i) {
        ASSERT_EQ(drovoApiLogGetEntry(i, buffer), 0);
        entries.emplace_back(buffer);
    }
    const auto added = std::find(entries.begin(), entries.end(), message);
    ASSERT_NE(added, entries.end());
    EXPECT_NE(
        std::find_if(entries.begin(), added, [](const std::string &e) { return e.find("Connected") == 0; }),
        added)
        << "the connection is logged before the program's entry";
    EXPECT_NE(std::find_if(added, entries.end(),
                           [](const std::string &e) { return e.find("Configuration") != std::string::npos; }),
              entries.end());
    // An index equal to the count is out of range: the call fails and leaves an empty string.
    EXPECT_NE(drovoApiLogGetEntry(count, buffer), 0);
    EXPECT_STREQ(buffer, "");
}

} // namespace
