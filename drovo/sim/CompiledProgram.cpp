#include "CompiledProgram.h"

#include <cstdio>
#include <cstring>
#include <memory>

namespace drovo {

namespace {

constexpr char kMagic[8] = {'D', 'R', 'V', 'P', 'R', 'O', 'G', '1'};

struct Header {
    char magic[8];
    uint64_t stepCount;
    int64_t lineCount;
    int64_t moveCount;
    double durationSeconds;
    double minimum[4];
    double maximum[4];
};

struct FileCloser {
    void operator()(std::FILE *f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

} // namespace

bool CompiledProgram::save(const std::string &path, std::string &error) const
{
    File f(std::fopen(path.c_str(), "wb"));
    if (!f) {
        error = "cannot write " + path;
        return false;
    }
    Header h{};
    std::memcpy(h.magic, kMagic, sizeof kMagic);
    h.stepCount = steps.size();
    h.lineCount = lineCount;
    h.moveCount = moveCount;
    h.durationSeconds = durationSeconds;
    for (int a = 0; a < 4; ++a) {
        h.minimum[a] = minimum[a];
        h.maximum[a] = maximum[a];
    }
    if (std::fwrite(&h, sizeof h, 1, f.get()) != 1 ||
        (!steps.empty() && std::fwrite(steps.data(), sizeof(ProgramStep), steps.size(), f.get()) != steps.size())) {
        error = "cannot write " + path;
        return false;
    }
    if (std::fclose(f.release()) != 0) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

bool CompiledProgram::load(const std::string &path, CompiledProgram &program, std::string &error)
{
    File f(std::fopen(path.c_str(), "rb"));
    Header h{};
    if (!f || std::fread(&h, sizeof h, 1, f.get()) != 1 || std::memcmp(h.magic, kMagic, sizeof kMagic) != 0) {
        error = "compiled program " + path + " is missing or damaged";
        return false;
    }
    program.steps.resize(h.stepCount);
    if (h.stepCount &&
        std::fread(program.steps.data(), sizeof(ProgramStep), h.stepCount, f.get()) != h.stepCount) {
        error = "compiled program " + path + " is truncated";
        return false;
    }
    program.lineCount = h.lineCount;
    program.moveCount = h.moveCount;
    program.durationSeconds = h.durationSeconds;
    for (int a = 0; a < 4; ++a) {
        program.minimum[a] = h.minimum[a];
        program.maximum[a] = h.maximum[a];
    }
    return true;
}

} // namespace drovo
