#include "CompiledProgram.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
    // A link in the place of the file is refused, not followed.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    File f(fd < 0 ? nullptr : ::fdopen(fd, "wb"));
    if (!f) {
        if (fd >= 0)
            ::close(fd);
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
    // Only a regular file, not reached through a link: a pipe could hold back the reader for
    // ever or feed it anything.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    struct stat info {};
    if (fd < 0 || ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        if (fd >= 0)
            ::close(fd);
        error = "compiled program " + path + " is missing or not a regular file";
        return false;
    }
    File f(::fdopen(fd, "rb"));
    if (!f) {
        ::close(fd);
        error = "compiled program " + path + " cannot be read";
        return false;
    }
    Header h{};
    if (std::fread(&h, sizeof h, 1, f.get()) != 1 || std::memcmp(h.magic, kMagic, sizeof kMagic) != 0) {
        error = "compiled program " + path + " is missing or damaged";
        return false;
    }
    // The step count must be what the file holds, before any memory is set aside for it.
    const uint64_t body = uint64_t(info.st_size) - sizeof h;
    if (h.stepCount > body / sizeof(ProgramStep) || h.stepCount * sizeof(ProgramStep) != body) {
        error = "compiled program " + path + " is damaged: " + std::to_string(h.stepCount) +
                " steps do not fit its size of " + std::to_string(info.st_size) + " bytes";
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
