#pragma once

// The files every performance figure is quoted on: CAM-style G-code written by
// ../shared/bench/gen_gcode.py into the build folder the first time a benchmark asks for one, so
// the figures of any two runs, on any machine, are measured on the same bytes. Without the shared
// folder the benchmarks that need them skip with a message instead.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>

extern char **environ;

namespace bench {

struct GeneratedFile {
    const char *name;
    int lines;
    int seed;
    const char *mix;
};

inline constexpr GeneratedFile Mixed1M{"mixed_1m.tap", 1'000'000, 1, "mixed"};
inline constexpr GeneratedFile Flat1M{"2d_1m.tap", 1'000'000, 3, "2d"};
inline constexpr GeneratedFile Mixed5M{"mixed_5m.tap", 5'000'000, 1, "mixed"};

// Path of the generated file, written when missing; empty, with the reason in `why`, when it
// cannot be.
inline std::string generatedFile(const GeneratedFile &spec, std::string &why) {
    namespace fs = std::filesystem;
    const fs::path generator = KESTROW_BENCH_GENERATOR;
    const fs::path folder = KESTROW_BENCH_FILES_DIR;
    const fs::path target = folder / spec.name;
    std::error_code ec;
    if (fs::is_regular_file(target, ec))
        return target.string();
    if (!fs::is_regular_file(generator, ec)) {
        why = "the benchmark files' generator is not here (" + generator.string() +
              "); put the shared folder beside the repository to measure on them";
        return {};
    }
    fs::create_directories(folder, ec);
    // Written under another name first: a generation cut short never passes for the file.
    const fs::path partial = folder / (std::string(spec.name) + ".partial");
    const std::string lines = std::to_string(spec.lines), seed = std::to_string(spec.seed);
    std::vector<std::string> args = {
        "python3", generator.string(), "--lines", lines,           "--seed", seed,
        "--mix",   spec.mix,           "--out",   partial.string()};
    std::vector<char *> argv;
    for (auto &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::fprintf(stderr, "writing %s (%d lines) with %s\n", target.c_str(), spec.lines, generator.c_str());
    pid_t pid = -1;
    if (::posix_spawnp(&pid, "python3", nullptr, nullptr, argv.data(), environ) != 0) {
        why = "python3 could not be started to write " + target.string();
        return {};
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        fs::remove(partial, ec);
        why = "gen_gcode.py failed to write " + target.string();
        return {};
    }
    fs::rename(partial, target, ec);
    if (ec) {
        why = "cannot move the generated file into place: " + ec.message();
        return {};
    }
    return target.string();
}

} // namespace bench
