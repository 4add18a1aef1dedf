// The path and the speeds the controller runs are the ones it ran before its steps were streamed
// through the planner and stored by what changed: the same corpus files compiled now against the
// programs the earlier compiler made of them (tests/data/compiled-paths), through memory and
// through the program file.

#include "CompiledProgram.h"
#include "GCodeCompiler.h"
#include "MappedFile.h"
#include "MotionPlanner.h"
#include "support/Corpus.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace drovo {
namespace {

struct Reference {
    std::string source;
    int64_t lines = 0, moves = 0;
    double duration = 0;
    std::vector<ProgramStep> steps;
};

Reference readReference(const std::string &path) {
    Reference r;
    std::ifstream in(path);
    std::string first, columns;
    std::getline(in, first);
    std::getline(in, columns);
    char source[512] = {};
    unsigned long long count = 0;
    long long lines = 0, moves = 0;
    EXPECT_EQ(std::sscanf(first.c_str(), "# %511[^:]: lines %lld moves %lld steps %llu duration %lf", source,
                          &lines, &moves, &count, &r.duration),
              5)
        << first;
    r.source = source;
    r.lines = lines;
    r.moves = moves;
    std::string line;
    while (std::getline(in, line)) {
        ProgramStep s;
        int kind = 0, rapid = 0;
        std::istringstream fields(line);
        fields >> s.line >> kind >> rapid >> s.end[0] >> s.end[1] >> s.end[2] >> s.end[3] >> s.feed >>
            s.length >> s.entrySpeed >> s.cruiseSpeed >> s.exitSpeed >> s.acceleration;
        EXPECT_FALSE(fields.fail()) << line;
        s.kind = StepKind(kind);
        s.rapid = uint8_t(rapid);
        r.steps.push_back(s);
    }
    EXPECT_EQ(r.steps.size(), count) << path;
    return r;
}

void expectSameSteps(const std::vector<ProgramStep> &now, const Reference &before) {
    ASSERT_EQ(now.size(), before.steps.size());
    for (size_t i = 0; i < now.size(); ++i) {
        const ProgramStep &a = now[i];
        const ProgramStep &b = before.steps[i];
        SCOPED_TRACE("step " + std::to_string(i) + " of line " + std::to_string(b.line));
        ASSERT_EQ(a.line, b.line);
        ASSERT_EQ(a.kind, b.kind);
        ASSERT_EQ(a.rapid, b.rapid);
        for (int axis = 0; axis < 4; ++axis)
            ASSERT_NEAR(a.end[axis], b.end[axis], 1e-9) << "axis " << axis;
        // Printed to nine digits, a float reads back as itself: the speeds must be the same numbers.
        ASSERT_EQ(a.feed, b.feed);
        ASSERT_EQ(a.length, b.length);
        ASSERT_EQ(a.entrySpeed, b.entrySpeed);
        ASSERT_EQ(a.cruiseSpeed, b.cruiseSpeed);
        ASSERT_EQ(a.exitSpeed, b.exitSpeed);
        ASSERT_EQ(a.acceleration, b.acceleration);
    }
}

TEST(CompiledPath, TheCorpusRunsAlongTheSamePathAtTheSameSpeedsAsBefore) {
    KESTROW_SKIP_WITHOUT_CORPUS();
    const std::string data = std::string(KESTROW_TEST_DATA_DIR) + "/compiled-paths/";
    char folder[] = "/tmp/drovo-paths-XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    for (const char *name :
         {"cncjs_circle-inch", "ugs_g17-g18-g19", "ugs_arc_rword_test", "linuxcnc_cap", "ugs_spiral"}) {
        SCOPED_TRACE(name);
        const Reference before = readReference(data + name + ".steps");
        ASSERT_FALSE(before.steps.empty());
        MappedFile file(std::string(KESTROW_CORPUS_DIR) + "/" + before.source);
        ASSERT_TRUE(file.isOpen()) << file.error();

        GCodeCompiler compiler{MotionLimits{}};
        CompiledProgram inMemory;
        ASSERT_TRUE(compiler.compile(file.text(), inMemory)) << compiler.error();
        EXPECT_EQ(inMemory.lineCount, before.lines);
        EXPECT_EQ(inMemory.moveCount, before.moves);
        EXPECT_EQ(inMemory.durationSeconds, before.duration);
        expectSameSteps(inMemory.decodedSteps(), before);

        // Streamed to the program file and read back as the controller reads it.
        const std::string path = std::string(folder) + "/" + name + ".program";
        CompiledProgram summary, loaded;
        std::string error;
        ASSERT_TRUE(compiler.compile(file.text(), path, summary)) << compiler.error();
        ASSERT_TRUE(CompiledProgram::load(path, loaded, error)) << error;
        EXPECT_EQ(loaded.body, inMemory.body);
        EXPECT_EQ(loaded.stepCount, before.steps.size());
        EXPECT_EQ(loaded.durationSeconds, before.duration);
        EXPECT_EQ(loaded.moveCount, before.moves);
        ::unlink(path.c_str());
    }
    ::rmdir(folder);
}

} // namespace
} // namespace drovo
