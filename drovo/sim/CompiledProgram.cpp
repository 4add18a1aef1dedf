#include "CompiledProgram.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

namespace drovo {

namespace {

constexpr char kMagic[8] = {'D', 'R', 'V', 'P', 'R', 'O', 'G', '3'};

constexpr size_t kChunk = 16384;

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

bool CompiledProgram::save(const std::string &path, std::string &error) const {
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
    bool ok = std::fwrite(&h, sizeof h, 1, f.get()) == 1;
    if (ok && !steps.empty())
        ok = std::fwrite(steps.data(), sizeof(ProgramStep), steps.size(), f.get()) == steps.size();
    if (!ok) {
        error = "cannot write " + path;
        return false;
    }
    if (std::fclose(f.release()) != 0) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

bool CompiledProgram::load(const std::string &path, CompiledProgram &program, std::string &error) {
    File f(std::fopen(path.c_str(), "rb"));
    Header h{};
    if (!f || std::fread(&h, sizeof h, 1, f.get()) != 1 || std::memcmp(h.magic, kMagic, sizeof kMagic) != 0) {
        error = "compiled program " + path + " is missing or damaged";
        return false;
    }
    program.steps.resize(h.stepCount);
    for (size_t first = 0; first < h.stepCount; first += kChunk) {
        const size_t n = std::min<size_t>(kChunk, h.stepCount - first);
        ProgramStep *chunk = program.steps.data() + first;
        if (std::fread(chunk, sizeof(ProgramStep), n, f.get()) != n) {
            error = "compiled program " + path + " is truncated";
            return false;
        }
        for (size_t i = 0; i < n; ++i)
            if (uint8_t(chunk[i].kind) > uint8_t(StepKind::Pause)) {
                error = "compiled program " + path + " is damaged";
                return false;
            }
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
