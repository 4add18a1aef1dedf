#include "CompiledProgram.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

namespace drovo {

namespace {

constexpr char kMagic[8] = {'D', 'R', 'V', 'P', 'R', 'O', 'G', '2'};

// The file form of a step: speeds in single precision (far finer than any machine's speed
// control), positions in double so a run ends exactly where the program says. Smaller records
// make writing a million-line program noticeably faster.
struct PackedStep {
    uint8_t kind;
    uint8_t rapid;
    uint16_t reserved;
    int32_t line;
    double end[4];
    float entrySpeed, cruiseSpeed, exitSpeed, acceleration;
    float feed;
    float length;
};
static_assert(sizeof(PackedStep) == 64);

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
    bool ok = std::fwrite(&h, sizeof h, 1, f.get()) == 1;
    std::vector<PackedStep> chunk(kChunk);
    for (size_t first = 0; ok && first < steps.size(); first += kChunk) {
        const size_t n = std::min(kChunk, steps.size() - first);
        for (size_t i = 0; i < n; ++i) {
            const ProgramStep &s = steps[first + i];
            PackedStep &p = chunk[i];
            p.kind = uint8_t(s.kind);
            p.rapid = s.rapid;
            p.reserved = 0;
            p.line = s.line;
            for (int a = 0; a < 4; ++a)
                p.end[a] = s.end[a];
            p.entrySpeed = float(s.entrySpeed);
            p.cruiseSpeed = float(s.cruiseSpeed);
            p.exitSpeed = float(s.exitSpeed);
            p.acceleration = float(s.acceleration);
            p.feed = float(s.feed);
            p.length = float(s.length);
        }
        ok = std::fwrite(chunk.data(), sizeof(PackedStep), n, f.get()) == n;
    }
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

bool CompiledProgram::load(const std::string &path, CompiledProgram &program, std::string &error)
{
    File f(std::fopen(path.c_str(), "rb"));
    Header h{};
    if (!f || std::fread(&h, sizeof h, 1, f.get()) != 1 || std::memcmp(h.magic, kMagic, sizeof kMagic) != 0) {
        error = "compiled program " + path + " is missing or damaged";
        return false;
    }
    program.steps.resize(h.stepCount);
    std::vector<PackedStep> chunk(kChunk);
    for (size_t first = 0; first < h.stepCount; first += kChunk) {
        const size_t n = std::min<size_t>(kChunk, h.stepCount - first);
        if (std::fread(chunk.data(), sizeof(PackedStep), n, f.get()) != n) {
            error = "compiled program " + path + " is truncated";
            return false;
        }
        for (size_t i = 0; i < n; ++i) {
            const PackedStep &p = chunk[i];
            ProgramStep &s = program.steps[first + i];
            if (p.kind > uint8_t(StepKind::Pause)) {
                error = "compiled program " + path + " is damaged";
                return false;
            }
            s.kind = StepKind(p.kind);
            s.rapid = p.rapid;
            s.line = p.line;
            for (int a = 0; a < 4; ++a)
                s.end[a] = p.end[a];
            s.entrySpeed = p.entrySpeed;
            s.cruiseSpeed = p.cruiseSpeed;
            s.exitSpeed = p.exitSpeed;
            s.acceleration = p.acceleration;
            s.feed = p.feed;
            s.length = p.length;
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
