/*
 * Checks how job files are loaded into the simulated machine's motion stream. Each test writes
 * G-code into its own directory, starts a load, and then reads the status record for the outcome.
 * A successful load must clear the error and report a duration. A failed load must set an error
 * number, a message naming the line and the problem, and the stream line number. Fault settings in
 * the INI text make the compiler fail or refuse the next load.
 */
#include "SimEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace {

struct BadFile {
    const char *name;
    const char *text;
    int line;
    const char *words; // part of the message
};

class JobLoad : public ::testing::Test {
protected:
    // Empty settings text leaves every setting at its default; 50.0 is passed on as
    // DROVO_SIM_TIME_SCALE.
    SimEnvironment sim{"", 50.0};
    void SetUp() override { sim.connectConfigured(); }
};

TEST_F(JobLoad, GoodFileReportsLinesDurationAndClearsError) {
    const auto path = sim.writeFile(
        "good.tap", "%\n(square)\nG21 G90\nG0 Z5\nG1 Z-1 F600\nX10\nY10\nX0\nY0\nG0 Z5\nM30\n%\n");
    ASSERT_TRUE(sim.load(path));
    const auto &s = sim.read();
    EXPECT_EQ(s.ErrorNumber, 0);
    EXPECT_STREQ(s.ErrorMessage, "");
    // 40 mm at 10 mm/s plus the plunge and rapids: a few seconds, reported in whole seconds.
    EXPECT_GE(s.MotionStreamJobDuration, 4);
    EXPECT_LE(s.MotionStreamJobDuration, 8);
}

TEST_F(JobLoad, BadFileReportsTheLineAndWhatIsWrong) {
    const BadFile cases[] = {
        {"arc-radius", "G21\nG0 X0 Y0\nG2 X10 Y0 I3 J0 F100\n", 3, "arc"},
        {"no-feed", "G21\n(no feed yet)\n\nG1 X5\n", 4, "feed"},
        {"unknown-g", "G21\nG0 X1\nG0 X2\nG81 X1 Y1 Z-1 R1\n", 4, "G81"},
        {"unknown-m", "G21\nM98 P100\n", 2, "M98"},
        {"bad-number", "G21\nG0 X1\nG1 Y F100\n", 3, "Y"},
        {"small-radius", "G21\nG0 X0 Y0\nG3 X20 Y0 R5 F100\n", 3, "radius"},
        // A comment left open now runs to its line's end, as the control panel reads it; a
        // coordinate beyond any machine's reach is refused instead.
        {"beyond-reach", "G21\n(fine)\nG0 X2000000\n", 3, "beyond"},
    };
    // All cases share one machine, so each failing load must set its own error, whatever the
    // previous case left behind.
    for (const BadFile &c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = sim.writeFile(std::string(c.name) + ".tap", c.text);
        EXPECT_FALSE(sim.load(path));
        const auto &s = sim.read();
        EXPECT_NE(s.ErrorNumber, 0);
        const std::string message = s.ErrorMessage;
        EXPECT_NE(message.find("line " + std::to_string(c.line) + ":"), std::string::npos) << message;
        EXPECT_NE(message.find(c.words), std::string::npos) << message;
        // The status line number must agree with the one named in the message.
        EXPECT_EQ(s.MotionStreamLineNumber, c.line);
    }
}

TEST_F(JobLoad, MissingFileIsAnErrorWithoutALine) {
    // The file is never written, so the load must fail before any line is read.
    EXPECT_FALSE(sim.load((sim.dir() / "nowhere.tap").string()));
    EXPECT_NE(std::string(sim.read().ErrorMessage).find("nowhere.tap"), std::string::npos);
}

TEST_F(JobLoad, ProgressIsReportedWhileALongFileCompiles) {
    std::string text = "G21 G90\nG1 F3000\n";
    char line[64];
    for (int i = 0; i < 400000; ++i) {
        // i % 100 and i % 37 keep the moves short and varied; for example, i = 137 writes "X37.5
        // Y26".
        std::snprintf(line, sizeof line, "X%d.5 Y%d\n", i % 100, i % 37);
        text += line;
    }
    const auto path = sim.writeFile("long.tap", text);
    // The load is started directly, not through sim.load, so the status can be watched while it
    // runs.
    ASSERT_EQ(drovoApiMotionStreamStartLoad(path.c_str()), 0);
    // The start call returns before compiling ends, so nothing is loaded yet.
    EXPECT_EQ(sim.read().MotionStreamIsLoaded, 0);
    int highest = 0;
    bool sawLoading = false;
    // Line numbers are sampled only while the in-progress flag is set; polling ends when the flag
    // drops.
    ASSERT_TRUE(sim.waitFor([&](const TStatusStructure &s) {
        if (s.MotionStreamIsLoadInProgress) {
            sawLoading = true;
            highest = std::max(highest, s.MotionStreamLineNumber);
        }
        return !s.MotionStreamIsLoadInProgress;
    }));
    EXPECT_TRUE(sawLoading);
    EXPECT_GT(highest, 0);
    EXPECT_EQ(sim.read().MotionStreamIsLoaded, 1);
}

struct CompilerFaultCase {
    const char *name;
    const char *ini;
};

TEST(JobLoadFaults, CompilerThatFailsIsNamedInTheError) {
    const CompilerFaultCase cases[] = {
        {"crash", "[Faults]\nCompiler=crash\n"},
        {"missing", "[Faults]\nCompiler=missing\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The fault comes from the INI text, so each case needs its own machine.
        SimEnvironment sim(c.ini);
        sim.connectConfigured();
        const auto path = sim.writeFile("ok.tap", "G21\nG0 X1\n");
        EXPECT_FALSE(sim.load(path));
        // The message must name the compiler program.
        EXPECT_NE(std::string(sim.read().ErrorMessage).find("drovogcodecompiler"), std::string::npos)
            << sim.read().ErrorMessage;
        // A failed compile must not leave a load marked as running.
        EXPECT_EQ(sim.read().MotionStreamIsLoadInProgress, 0);
    }
}

TEST(JobLoadFaults, RefusedLoadFailsOnceThenWorks) {
    SimEnvironment sim("[Faults]\nRefuseNextLoad=1\n");
    sim.connectConfigured();
    const auto path = sim.writeFile("ok.tap", "G21\nG0 X1\n");
    // With RefuseNextLoad=1, only the first start is refused; the load that follows must succeed.
    EXPECT_NE(drovoApiMotionStreamStartLoad(path.c_str()), 0);
    EXPECT_TRUE(sim.load(path));
}

} // namespace
