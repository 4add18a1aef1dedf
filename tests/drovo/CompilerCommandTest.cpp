#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// exitStatus stays -1 when popen fails or when the child did not end by a normal exit.
struct CommandResult {
    std::string output;
    int exitStatus = -1;
};

// Runs the operator's command line: drovogcodecompiler [OPTIONS] FILE.
CommandResult runCompiler(const std::string &file, const std::string &options = {}) {
    // The binary and the file are each wrapped in single quotes so paths with spaces survive the
    // shell, while options go in unquoted so one string can carry several flags; 2>&1 puts error
    // messages into output as well.
    const std::string command =
        std::string("'") + KESTROW_BIN_DIR + "/drovogcodecompiler' " + options + " '" + file + "' 2>&1";
    CommandResult result;
    std::FILE *pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return result;
    char buffer[512];
    // fgets takes at most 511 characters per call, so a longer line arrives over several calls and
    // is simply joined back together.
    while (std::fgets(buffer, sizeof buffer, pipe))
        result.output += buffer;
    const int status = ::pclose(pipe);
    // WEXITSTATUS means something only after a normal exit, so a child killed by a signal reports
    // -1.
    result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

class CompilerCommand : public ::testing::Test {
protected:
    // The process id in the folder name keeps test processes that run at the same time apart.
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("drovo-compiler-test-" + std::to_string(::getpid()));
    void SetUp() override { std::filesystem::create_directories(dir); }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::string write(const std::string &name, const std::string &text) {
        const auto path = dir / name;
        // The temporary stream is closed at the end of this statement, so the text is on disk
        // before the compiler reads it.
        std::ofstream(path) << text;
        return path.string();
    }
};

TEST_F(CompilerCommand, SummaryGivesLinesMovesExtentsAndDuration) {
    const auto result =
        runCompiler(write("square.tap", "G21 G90\nG0 Z5\nG1 Z-1 F600\nX40\nY30\nX0\nY0\nM30\n"));
    EXPECT_EQ(result.exitStatus, 0) << result.output;
    EXPECT_NE(result.output.find("lines:             8"), std::string::npos) << result.output;
    // The six moves are Z5, Z-1, X40, Y30, X0 and Y0; M30 is counted as a line but not as a move.
    EXPECT_NE(result.output.find("moves:             6"), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("extent X:          0.0000 .. 40.0000 mm"), std::string::npos)
        << result.output;
    EXPECT_NE(result.output.find("extent Z:          -1.0000 .. 5.0000 mm"), std::string::npos)
        << result.output;
    EXPECT_NE(result.output.find("expected duration: 0:00:"), std::string::npos) << result.output;
}

TEST_F(CompilerCommand, FirstErrorIsReportedWithItsLine) {
    const auto result = runCompiler(write("bad.tap", "G21\nG0 X1\n(ok)\nG2 X10 Y0 I3 J0 F100\nG1 X\n"));
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_NE(result.output.find("error at line 4:"), std::string::npos) << result.output;
}

// The path a person or a test sets beside another reading of the file: one move a line, arcs as
// the controller's chords, in millimetres whatever the file's unit.
TEST_F(CompilerCommand, PathListsEveryMoveWithArcsAsChords) {
    const auto result = runCompiler(
        write("path.tap",
              "G20 G90\nG0 Z0.2\nG1 Z-0.04 F20\nX1\n(turn)\nG3 X1 Y0.4 I0 J0.2\nG4 P1\nM30\nG0 X9\n"),
        "--path");
    ASSERT_EQ(result.exitStatus, 0) << result.output;
    std::istringstream lines(result.output);
    std::string line;
    std::vector<std::string> all;
    while (std::getline(lines, line))
        all.push_back(line);
    ASSERT_GE(all.size(), 5u) << result.output;
    // Under G20 the inch values are converted: Z0.2 is 5.08 mm, Z-0.04 is -1.016 mm and X1 is 25.4
    // mm. Each line starts with the file line, counted from 1.
    EXPECT_EQ(all[0], "2 rapid 0.0000000000 0.0000000000 5.0800000000 0.0000000000");
    EXPECT_EQ(all[1], "3 feed 0.0000000000 0.0000000000 -1.0160000000 0.0000000000");
    EXPECT_EQ(all[2], "4 feed 25.4000000000 0.0000000000 -1.0160000000 0.0000000000");
    // The half circle of radius 5.08 mm about (25.4, 5.08): chords on the circle, the last at its end.
    std::size_t chords = 0;
    // Every line after the three straight moves, except the final summary line, must be a chord of
    // the arc.
    for (std::size_t i = 3; i + 1 < all.size(); ++i) {
        SCOPED_TRACE(all[i]);
        int sourceLine = 0;
        char kind[8] = {};
        double x = 0, y = 0, z = 0, a = 0;
        ASSERT_EQ(std::sscanf(all[i].c_str(), "%d %7s %lf %lf %lf %lf", &sourceLine, kind, &x, &y, &z, &a),
                  6);
        EXPECT_EQ(sourceLine, 6);
        EXPECT_STREQ(kind, "feed");
        // G3 from (25.4, 0) with J0.2 inch puts the centre at (25.4, 5.08) mm, with a radius of
        // 5.08 mm.
        EXPECT_NEAR(std::hypot(x - 25.4, y - 5.08), 5.08, 1e-9);
        ++chords;
    }
    EXPECT_GT(chords, 10u);
    EXPECT_EQ(all[all.size() - 2], "6 feed 25.4000000000 10.1600000000 -1.0160000000 0.0000000000");
    // Nothing after M30 moves; the dwell is no move.
    EXPECT_EQ(all.back(), "done 9 " + std::to_string(chords + 3));
}

TEST_F(CompilerCommand, PathOfARefusedFileIsItsError) {
    const auto result = runCompiler(write("bad.tap", "G21\nG0 X1\nG1 X2\n"), "--path");
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.output, "error 3 G1 without a feed rate (F)\n");
    // Asking for --path together with --output is a usage error, which exits with 2.
    EXPECT_EQ(runCompiler(write("ok.tap", "G0 X1\n"), "--path --output /dev/null").exitStatus, 2);
}

TEST_F(CompilerCommand, MissingFileAndBadArgumentsFailCleanly) {
    EXPECT_NE(runCompiler((dir / "absent.tap").string()).exitStatus, 0);
    // The option is placed where the file name goes, yet the program still treats it as an unknown
    // option.
    const auto usage = runCompiler("--no-such-option");
    EXPECT_EQ(usage.exitStatus, 2);
    EXPECT_NE(usage.output.find("usage"), std::string::npos);
}

} // namespace
