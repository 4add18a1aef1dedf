#include "GCodeCompiler.h"
#include "support/Corpus.h"
#include "MappedFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

namespace drovo {
namespace {

// Every file of real-world G-code either compiles into a finite, planned program or is refused
// with a message and a line inside the file. A crash or a hang fails the whole run.
TEST(Corpus, EveryFileCompilesOrIsRefusedCleanly) {
    KESTROW_SKIP_WITHOUT_CORPUS();
    const std::filesystem::path root = KESTROW_CORPUS_DIR;
    ASSERT_TRUE(std::filesystem::is_directory(root)) << root;
    int compiled = 0, refused = 0;
    for (const auto &entry : std::filesystem::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file() || entry.path().filename() == "SOURCES.md")
            continue;
        SCOPED_TRACE(entry.path().string());
        MappedFile file(entry.path().string());
        ASSERT_TRUE(file.isOpen()) << file.error();
        GCodeCompiler compiler{MotionLimits{}};
        CompiledProgram program;
        if (compiler.compile(file.text(), program)) {
            ++compiled;
            EXPECT_TRUE(std::isfinite(program.durationSeconds));
            EXPECT_GE(program.durationSeconds, 0);
            for (const ProgramStep &s : program.decodedSteps())
                for (double v : s.end)
                    ASSERT_TRUE(std::isfinite(v));
        } else {
            ++refused;
            EXPECT_FALSE(compiler.error().empty());
            EXPECT_GE(compiler.errorLine(), 1);
            EXPECT_LE(compiler.errorLine(), program.lineCount);
        }
    }
    EXPECT_GT(compiled, 0);
    EXPECT_EQ(compiled + refused, 106);
}

} // namespace
} // namespace drovo
