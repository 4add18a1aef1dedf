/*
 * Reads the simulator's settings from INI text and from the environment, and checks them against a
 * default-constructed SimSettings. fromIniText parses the whole text at once: sections, keys and
 * values in mixed case, and a bumps list whose entries are separated by semicolons and whose
 * numbers are split by spaces or commas. fromEnvironment reads the file named by DROVO_SIM_CONFIG,
 * and lets DROVO_SIM_TIME_SCALE replace that file's time scale only when the override makes sense.
 */
#include "SimSettings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace drovo {
namespace {

// The example file documents the defaults; it must not drift from them.
TEST(SimSettings, ExampleFileStatesTheDefaults) {
    // Not from __FILE__: a compiler cache with a base folder makes it relative to the build folder.
    const auto path = std::filesystem::path(KESTROW_TEST_DATA_DIR) / "../../drovo/sim-settings.example.ini";
    // KESTROW_TEST_DATA_DIR comes from the build; the path climbs two folders up from it to the
    // example file.
    std::ifstream in(path);
    ASSERT_TRUE(in) << path;
    std::stringstream text;
    text << in.rdbuf();
    const SimSettings fromFile = SimSettings::fromIniText(text.str());
    const SimSettings defaults;
    EXPECT_EQ(fromFile.versionText, defaults.versionText);
    EXPECT_EQ(fromFile.serialNumber, defaults.serialNumber);
    EXPECT_EQ(fromFile.modelNumber, defaults.modelNumber);
    EXPECT_EQ(fromFile.firmwareInstalled, defaults.firmwareInstalled);
    EXPECT_EQ(fromFile.softMin, defaults.softMin);
    EXPECT_EQ(fromFile.softMax, defaults.softMax);
    EXPECT_EQ(fromFile.startPosition, defaults.startPosition);
    EXPECT_EQ(fromFile.workTop, defaults.workTop);
    EXPECT_EQ(fromFile.tableTop, defaults.tableTop);
    EXPECT_EQ(fromFile.probe, defaults.probe);
    EXPECT_EQ(fromFile.plateThickness, defaults.plateThickness);
    EXPECT_EQ(fromFile.timeScale, defaults.timeScale);
    EXPECT_EQ(fromFile.compilerFault, defaults.compilerFault);
    // The example file must list no bumps at all.
    EXPECT_TRUE(fromFile.bumps.empty());
}

TEST(SimSettings, ValuesIgnoreCaseAndBumpsAreParsed) {
    const SimSettings s =
        SimSettings::fromIniText("[probe]\naccessory = SCANNER\n"
                                 "[WORKPIECE]\nbumps = 300 200 10 2.5; 310,190,5,-1 ; junk\n"
                                 "[Faults]\nCompiler=Crash\nFirmwareTooOld=1\n");
    EXPECT_EQ(s.probe, ProbeAccessory::ScanProbe);
    // The "junk" entry is dropped, so only two bumps remain, one written with spaces and one with
    // commas.
    ASSERT_EQ(s.bumps.size(), 2u);
    // The second bump, "310,190,5,-1", has -1 as its fourth number, and that value is its height.
    EXPECT_EQ(s.bumps[1].height, -1);
    EXPECT_EQ(s.compilerFault, CompilerFault::Crash);
    // FirmwareTooOld=1 leaves the installed firmware below the required one.
    EXPECT_LT(s.firmwareInstalled, s.firmwareRequired);
}

TEST(SimSettings, EnvironmentTimeScaleOverridesTheFile) {
    const auto path = std::filesystem::temp_directory_path() / "drovo-settings-test.ini";
    // The second argument of setenv, 1, overwrites any value already set.
    std::ofstream(path) << "[Time]\nScale=5\n";
    ::setenv("DROVO_SIM_CONFIG", path.c_str(), 1);
    ::unsetenv("DROVO_SIM_TIME_SCALE");
    // With no override, Scale=5 from the file is used.
    EXPECT_EQ(SimSettings::fromEnvironment().timeScale, 5);
    ::setenv("DROVO_SIM_TIME_SCALE", "40", 1);
    EXPECT_EQ(SimSettings::fromEnvironment().timeScale, 40);
    ::setenv("DROVO_SIM_TIME_SCALE", "-3", 1);
    // -3 is rejected and the file's 5 is kept, not the built-in default.
    EXPECT_EQ(SimSettings::fromEnvironment().timeScale, 5) << "a nonsensical scale is ignored";
    ::unsetenv("DROVO_SIM_TIME_SCALE");
    ::unsetenv("DROVO_SIM_CONFIG");
    std::filesystem::remove(path);
}

} // namespace
} // namespace drovo
