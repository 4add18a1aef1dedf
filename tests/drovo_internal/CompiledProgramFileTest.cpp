// The compiled program's trip from the compiler to the library through a file: nobody else can
// redirect it, and whatever the file holds cannot bring the library down.

#include "CompiledProgram.h"
#include "CompilerProcess.h"
#include "GCodeCompiler.h"

#include "support/HangGuard.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace drovo {
namespace {

const std::string CompilerProgram = KESTROW_BIN_DIR "/drovogcodecompiler";

class ScratchFolder {
public:
    ScratchFolder() {
        std::string pattern = "/tmp/drovo-test-XXXXXX";
        m_path = ::mkdtemp(pattern.data());
    }
    ~ScratchFolder() { std::system(("rm -rf '" + m_path + "'").c_str()); }
    std::string file(const std::string &name) const { return m_path + "/" + name; }
    static void write(const std::string &path, const std::string &bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
    }
    static std::string read(const std::string &path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

private:
    std::string m_path;
};

CompiledProgram smallProgram() {
    CompiledProgram program;
    GCodeCompiler compiler{MotionLimits{}};
    EXPECT_TRUE(compiler.compile("G21\nG1 X10 Y5 F600\nG0 Z2\n", program)) << compiler.error();
    return program;
}

TEST(CompiledProgramFile, roundTrips) {
    ScratchFolder folder;
    const CompiledProgram program = smallProgram();
    std::string error;
    ASSERT_TRUE(program.save(folder.file("p.program"), error)) << error;
    CompiledProgram loaded;
    ASSERT_TRUE(CompiledProgram::load(folder.file("p.program"), loaded, error)) << error;
    EXPECT_EQ(loaded.stepCount, program.stepCount);
    EXPECT_EQ(loaded.body, program.body);
    EXPECT_EQ(loaded.lineCount, program.lineCount);
}

// Regression: a pipe with a forged step count ended the whole program (std::length_error on the
// reader thread); a link made the compiler write wherever it pointed. A file cut short, padded, or
// whose header's step count or steps disagree with what it holds is refused by name.
TEST(CompiledProgramFile, whatIsNotOneHonestRegularFileIsRefusedWithoutHarm) {
    ScratchFolder folder;
    std::string genuine;
    {
        std::string error;
        ASSERT_TRUE(smallProgram().save(folder.file("genuine.program"), error)) << error;
        genuine = ScratchFolder::read(folder.file("genuine.program"));
    }
    // The steps' bytes are the file's last; the header before them gives their length.
    uint64_t body = 0;
    std::memcpy(&body, genuine.data() + 16, sizeof body);
    ASSERT_GT(body, 0u);
    ASSERT_LT(body, genuine.size());
    const auto forgedCount = [&](uint64_t count) {
        std::string bytes = genuine;
        std::memcpy(bytes.data() + 8, &count, sizeof count);
        return bytes;
    };
    const struct {
        const char *name;
        std::function<void(const std::string &)> make;
    } cases[] = {
        {"a step count beyond any memory",
         [&](const std::string &p) { ScratchFolder::write(p, forgedCount(1ull << 60)); }},
        {"one step more than the file holds",
         [&](const std::string &p) {
             uint64_t steps = 0;
             std::memcpy(&steps, genuine.data() + 8, sizeof steps);
             ScratchFolder::write(p, forgedCount(steps + 1));
         }},
        {"one step fewer than the file holds",
         [&](const std::string &p) {
             uint64_t steps = 0;
             std::memcpy(&steps, genuine.data() + 8, sizeof steps);
             ScratchFolder::write(p, forgedCount(steps - 1));
         }},
        {"truncated",
         [&](const std::string &p) { ScratchFolder::write(p, genuine.substr(0, genuine.size() - 10)); }},
        {"padded", [&](const std::string &p) { ScratchFolder::write(p, genuine + std::string(16, '\0')); }},
        {"the first step's tag damaged",
         [&](const std::string &p) {
             std::string bytes = genuine;
             bytes[bytes.size() - body] = '\xFF';
             ScratchFolder::write(p, bytes);
         }},
        {"a pipe", [](const std::string &p) { ::mkfifo(p.c_str(), 0600); }},
        {"a link to a genuine program",
         [&](const std::string &p) {
             ASSERT_EQ(::symlink(folder.file("genuine.program").c_str(), p.c_str()), 0);
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder.file(std::string("case-") + std::to_string(&c - cases));
        c.make(path);
        // On a thread of its own, so that a read that blocks (a pipe with no writer) fails the
        // case instead of holding the suite.
        auto refused = std::make_shared<std::promise<std::pair<bool, std::string>>>();
        std::future<std::pair<bool, std::string>> outcome = refused->get_future();
        std::thread([refused, path] {
            CompiledProgram program;
            std::string error;
            const bool loaded = CompiledProgram::load(path, program, error);
            refused->set_value({loaded, error});
        }).detach();
        if (outcome.wait_for(HangGuard) != std::future_status::ready) {
            ADD_FAILURE() << "hung reading " << path;
            std::fflush(stdout);
            std::_Exit(1);
        }
        const auto [loaded, error] = outcome.get();
        EXPECT_FALSE(loaded);
        EXPECT_NE(error.find(path), std::string::npos) << error;
    }

    // Saving through a link is refused and leaves the linked file alone.
    ScratchFolder::write(folder.file("victim"), "precious");
    ASSERT_EQ(::symlink(folder.file("victim").c_str(), folder.file("link.program").c_str()), 0);
    std::string error;
    EXPECT_FALSE(smallProgram().save(folder.file("link.program"), error));
    EXPECT_EQ(ScratchFolder::read(folder.file("victim")), "precious");
}

// A program file that cannot be written to its end is a failure that names the file, not a line
// of the G-code, and leaves no header that a reader would take.
TEST(CompiledProgramFile, aFileThatCannotBeWrittenToItsEndFailsTheCompile) {
    ScratchFolder folder;
    std::string text = "G21 G90 G1 F600\n";
    char line[64];
    for (int i = 0; i < 60000; ++i) {
        std::snprintf(line, sizeof line, "G1 X%d Y%d\nG2 X%d Y%d I0.5 J0\n", i % 50, i % 7, i % 50 + 1,
                      i % 7);
        text += line;
    }
    // The file may grow to 256 KB; the program takes megabytes.
    rlimit before{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = before;
    small.rlim_cur = 256 * 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    GCodeCompiler compiler{MotionLimits{}};
    CompiledProgram summary;
    const std::string path = folder.file("full.program");
    const bool ok = compiler.compile(text, path, summary);
    ::setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, previousHandler);
    EXPECT_FALSE(ok);
    EXPECT_EQ(compiler.errorLine(), 0);
    EXPECT_NE(compiler.error().find(path), std::string::npos) << compiler.error();
    CompiledProgram loaded;
    std::string error;
    EXPECT_FALSE(CompiledProgram::load(path, loaded, error));
}

TEST(CompilerProcessFile, theCompilerWritesIntoAFolderOfItsOwnAndNeverAtTheRequestedName) {
    ScratchFolder folder;
    ScratchFolder::write(folder.file("job.nc"), "G21\nG1 X10 Y5 F600\n");
    ScratchFolder::write(folder.file("victim"), "precious");
    // Someone placed a link where the old, predictable name would have been.
    const std::string predictable = folder.file("drovo-1234-0.program");
    ASSERT_EQ(::symlink(folder.file("victim").c_str(), predictable.c_str()), 0);

    std::string privateFolder;
    {
        CompilerProcess compiler(CompilerProgram, {"--output", predictable, folder.file("job.nc")},
                                 predictable);
        ASSERT_FALSE(compiler.compiledPath().empty());
        privateFolder = compiler.compiledPath().substr(0, compiler.compiledPath().rfind('/'));
        struct stat info {};
        ASSERT_EQ(::lstat(privateFolder.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0700u);
        const auto deadline = std::chrono::steady_clock::now() + HangGuard;
        while (!compiler.outcome().finished && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const CompilerProcess::Outcome outcome = compiler.outcome();
        ASSERT_TRUE(outcome.finished);
        EXPECT_TRUE(outcome.ok) << outcome.error;
        ASSERT_TRUE(outcome.program);
        EXPECT_EQ(outcome.program->lineCount, 2);
    }
    EXPECT_EQ(ScratchFolder::read(folder.file("victim")), "precious");
    EXPECT_NE(::access(privateFolder.c_str(), F_OK), 0) << "the private folder is removed afterwards";
}

} // namespace
} // namespace drovo
