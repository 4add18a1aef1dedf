#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct CommandResult {
    std::string output;
    int exitStatus = -1;
};

// Runs the operator's command line: drovogcodecompiler FILE.
CommandResult runCompiler(const std::string &file) {
    const std::string command =
        std::string("'") + KESTROW_BIN_DIR + "/drovogcodecompiler' '" + file + "' 2>&1";
    CommandResult result;
    std::FILE *pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return result;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe))
        result.output += buffer;
    const int status = ::pclose(pipe);
    result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

class CompilerCommand : public ::testing::Test {
protected:
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("drovo-compiler-test-" + std::to_string(::getpid()));
    void SetUp() override { std::filesystem::create_directories(dir); }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::string write(const std::string &name, const std::string &text) {
        const auto path = dir / name;
        std::ofstream(path) << text;
        return path.string();
    }
};

TEST_F(CompilerCommand, SummaryGivesLinesMovesExtentsAndDuration) {
    const auto result =
        runCompiler(write("square.tap", "G21 G90\nG0 Z5\nG1 Z-1 F600\nX40\nY30\nX0\nY0\nM30\n"));
    EXPECT_EQ(result.exitStatus, 0) << result.output;
    EXPECT_NE(result.output.find("lines:             8"), std::string::npos) << result.output;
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

TEST_F(CompilerCommand, MissingFileAndBadArgumentsFailCleanly) {
    EXPECT_NE(runCompiler((dir / "absent.tap").string()).exitStatus, 0);
    const auto usage = runCompiler("--no-such-option");
    EXPECT_EQ(usage.exitStatus, 2);
    EXPECT_NE(usage.output.find("usage"), std::string::npos);
}

} // namespace
