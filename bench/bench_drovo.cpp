// Benchmarks of the controller library: the G-code compiler in process and as the command an
// operator runs, and the simulation thread's processor use while idle and while running a job.
// The compiler also runs on the files of ../shared/bench/gen_gcode.py (mixed 1M, 2d 1M, mixed
// 5M): in process, and as the command the library starts, with that process's own peak memory.
#include "BenchFiles.h"

#include "GCodeCompiler.h"
#include "MappedFile.h"
#include "SimMachine.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// The spawned compiler command is given this process's environment through it.
extern char **environ;

namespace {

// A CAM-style finishing pass: short feed moves in a raster with a half-circle every 20 lines,
// rapids between passes, comments and line numbers as post-processors write them.
std::string camProgram(int lines) {
    std::string text;
    // About 40 bytes a line is reserved up front so the appends below seldom reallocate the
    // string.
    text.reserve(size_t(lines) * 40);
    text +=
        "%\n(generated finishing pass)\nG21 G90 G17\nM3\nG0 Z5.0000\nG0 X0.0000 Y0.0000\nG1 Z-1.0000 F600\n";
    char line[96];
    double x = 0, y = 0;
    int n = 7;
    while (n < lines - 3) {
        ++n;
        // The checks run in this order so each 500-line block starts with a retract, a rapid to
        // the next row 0.25 up at X0, and a plunge; since 500 is a multiple of 20, the arc branch
        // never replaces a retract.
        if (n % 500 == 0) {
            std::snprintf(line, sizeof line, "G0 Z5.0000\n");
        } else if (n % 500 == 1) {
            y += 0.25;
            x = 0;
            std::snprintf(line, sizeof line, "G0 X%.4f Y%.4f\n", x, y);
        } else if (n % 500 == 2) {
            std::snprintf(line, sizeof line, "G1 Z-1.0000 F600\n");
        } else if (n % 20 == 0) {
            // I2 J0 puts the centre 2 to the right, so the G3 ending 4 further along is a half
            // circle of radius 2; for example from X1.2 it ends at X5.2.
            std::snprintf(line, sizeof line, "N%d G3 X%.4f Y%.4f I2.0000 J0.0000\n", n, x + 4, y);
            x += 4;
        } else {
            x += 0.1;
            // Z steps through -1.00 to -0.94 with n % 7, so consecutive feed lines differ in all
            // three coordinates.
            std::snprintf(line, sizeof line, "G1 X%.4f Y%.4f Z%.4f F1200\n", x, y, -1.0 + 0.01 * (n % 7));
        }
        text += line;
    }
    text += "G0 Z5.0000\nM5\nM30\n";
    return text;
}

std::string selfDirectory() {
    char path[4096];
    // readlink does not terminate the buffer, so the string is built from the returned length; on
    // failure the current folder is used.
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return ".";
    std::string self(path, size_t(n));
    return self.substr(0, self.rfind('/'));
}

double processCpuSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    // User plus system time of every thread in the process, in seconds.
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double peakRssMb() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    // ru_maxrss is in kilobytes on Linux; it is the process's peak since start, so an earlier
    // benchmark in the same run can set it.
    return double(usage.ru_maxrss) / 1024.0;
}

void BM_Compile_1M(benchmark::State &state) {
    // The text is built before the timed loop, so only compiling is timed.
    const std::string text = camProgram(1'000'000);
    int64_t lines = 0;
    for (auto _ : state) {
        // A fresh compiler and program each iteration, so no state carries between iterations.
        drovo::GCodeCompiler compiler{drovo::MotionLimits{}};
        drovo::CompiledProgram program;
        if (!compiler.compile(text, program))
            state.SkipWithError(compiler.error().c_str());
        // The line count of the last compile is what the rate below is based on.
        lines = program.lineCount;
        benchmark::DoNotOptimize(program.durationSeconds);
    }
    state.SetItemsProcessed(state.iterations() * lines);
    // kIsRate divides the total by the measured time, giving lines per second.
    state.counters["lines_per_s"] =
        benchmark::Counter(double(lines) * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["peak_rss_mb"] = peakRssMb();
}
BENCHMARK(BM_Compile_1M)->Unit(benchmark::kMillisecond)->UseRealTime();

// Runs the compiler command once per iteration, its output thrown away; a start or an exit that
// fails ends the benchmark with an error. The largest resident size the command reached, in MB.
double runCompilerCommand(benchmark::State &state, const std::vector<std::string> &arguments) {
    // The command is expected in the same folder as this benchmark executable.
    const std::string program = selfDirectory() + "/drovogcodecompiler";
    std::vector<std::string> args = {program};
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<char *> argv;
    for (auto &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    // Only the child's standard output goes to /dev/null; its standard error still reaches the
    // console.
    posix_spawn_file_actions_addopen(&quiet, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    double peakMb = 0;
    for (auto _ : state) {
        pid_t pid = -1;
        // posix_spawn, unlike posix_spawnp, runs the exact path without searching PATH.
        if (::posix_spawn(&pid, program.c_str(), &quiet, nullptr, argv.data(), environ) != 0) {
            state.SkipWithError("cannot start drovogcodecompiler");
            break;
        }
        int status = 0;
        rusage usage{};
        ::wait4(pid, &status, 0, &usage);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("drovogcodecompiler failed");
            break;
        }
        // The largest peak over all iterations is kept.
        peakMb = std::max(peakMb, double(usage.ru_maxrss) / 1024.0);
    }
    // Reached after a break too, so the file actions are always released.
    posix_spawn_file_actions_destroy(&quiet);
    return peakMb;
}

// The command line, start to end: process start, reading, compiling, the summary or the
// compiled program written for the library.
void BM_CompilerCommand_200k(benchmark::State &state) {
    // Arg(0) runs the command in summary mode; Arg(1) adds --output so it writes the compiled
    // program.
    const bool forLibrary = state.range(0) != 0;
    // A folder named after the process id keeps two runs at once from sharing files.
    const std::string dir = "/tmp/drovo-bench-" + std::to_string(::getpid());
    ::mkdir(dir.c_str(), 0700);
    const std::string input = dir + "/job.tap", output = dir + "/job.program";
    const std::string text = camProgram(200'000);
    // The temporary stream is flushed and closed at the end of this statement, before any command
    // starts.
    std::ofstream(input, std::ios::binary) << text;
    std::vector<std::string> args;
    if (forLibrary)
        args.insert(args.end(), {"--output", output});
    args.push_back(input);
    runCompilerCommand(state, args);
    state.counters["lines_per_s"] =
        benchmark::Counter(200'000.0 * double(state.iterations()), benchmark::Counter::kIsRate);
    std::remove(input.c_str());
    // In summary mode no output exists, and the failed remove is ignored.
    std::remove(output.c_str());
    ::rmdir(dir.c_str());
}
BENCHMARK(BM_CompilerCommand_200k)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("library_mode")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Processor share of the whole process (the simulation thread; the benchmark thread sleeps)
// over a window of real time at time scale 1.
double cpuPercentOver(std::chrono::milliseconds window) {
    const double cpu0 = processCpuSeconds();
    const auto t0 = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(window);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    // 100 means one fully busy core; for example 0.04 s of processor time over a 2 s window gives
    // 2.
    return 100.0 * (processCpuSeconds() - cpu0) / wall;
}

void BM_SimIdleCpu(benchmark::State &state) {
    drovo::SimMachine machine{drovo::SimSettings{}};
    // Measured after connect, with no job loaded.
    machine.connect();
    double percent = 0;
    for (auto _ : state)
        percent = cpuPercentOver(std::chrono::milliseconds(2000));
    state.counters["cpu_percent"] = percent;
}
// One iteration: a single 2 s window is the whole measurement.
BENCHMARK(BM_SimIdleCpu)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SimRunningCpu(benchmark::State &state) {
    const std::string path = "/tmp/drovo-bench-run-" + std::to_string(::getpid()) + ".tap";
    std::ofstream(path) << camProgram(20'000);
    drovo::SimMachine machine{drovo::SimSettings{}};
    machine.connect();
    TConfigurationStructure configuration{};
    configuration.Max3DVelocity = 86;
    configuration.Max3DAcceleration = 225;
    machine.setConfiguration(configuration);
    TStatusStructure status{};
    machine.startLoad(path);
    // Polls every 20 ms until the load is no longer in progress, whether it succeeded or not.
    do {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        machine.fillStatus(status);
    } while (status.MotionStreamIsLoadInProgress);
    // A non-zero startRun result is treated as a failure to start.
    if (!status.MotionStreamIsLoaded || machine.startRun() != 0) {
        state.SkipWithError("job did not load or start");
        return;
    }
    double percent = 0;
    for (auto _ : state)
        percent = cpuPercentOver(std::chrono::milliseconds(3000));
    machine.fillStatus(status);
    // If the job finished inside the window, part of it was idle time, so the figure is marked as
    // an error.
    if (!status.MotionStreamIsRunInProgress)
        state.SkipWithError("the job ended before the measurement did");
    state.counters["cpu_percent"] = percent;
    // The machine is reset before the job file it was given is removed.
    machine.reset();
    std::remove(path.c_str());
}
BENCHMARK(BM_SimRunningCpu)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

std::string generated(benchmark::State &state, const bench::GeneratedFile &spec) {
    std::string why;
    std::string path = bench::generatedFile(spec, why);
    // The returned path is empty on failure, which callers check to return at once.
    if (path.empty())
        state.SkipWithError(why.c_str());
    return path;
}

void compileFile(benchmark::State &state, const bench::GeneratedFile &spec) {
    const std::string path = generated(state, spec);
    if (path.empty())
        return;
    // The file is mapped before the timed loop, so mapping is not part of the figure.
    const drovo::MappedFile file(path);
    if (!file.isOpen()) {
        state.SkipWithError(file.error().c_str());
        return;
    }
    int64_t lines = 0;
    for (auto _ : state) {
        drovo::GCodeCompiler compiler{drovo::MotionLimits{}};
        drovo::CompiledProgram program;
        if (!compiler.compile(file.text(), program))
            state.SkipWithError(compiler.error().c_str());
        lines = program.lineCount;
        benchmark::DoNotOptimize(program.durationSeconds);
    }
    state.counters["lines_per_s"] =
        benchmark::Counter(double(lines) * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["peak_rss_mb"] = peakRssMb();
}

// drovogcodecompiler as the library starts it, writing the program file; the peak memory is the
// command's own, and the size of the program file it wrote is given too.
void compilerCommandOnFile(benchmark::State &state, const bench::GeneratedFile &spec) {
    const std::string input = generated(state, spec);
    if (input.empty())
        return;
    // The output goes beside the generated files under a process-id name and is removed after the
    // run.
    const std::string output =
        std::string(KESTROW_BENCH_FILES_DIR) + "/bench-" + std::to_string(::getpid()) + ".program";
    const double peakMb = runCompilerCommand(state, {"--output", output, input});
    // The rate uses the line count the file was generated with, since the command's own count is
    // not read back.
    state.counters["lines_per_s"] =
        benchmark::Counter(double(spec.lines) * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["command_peak_rss_mb"] = peakMb;
    struct stat written {};
    // The size counter is set only when the command left a file to stat.
    if (::stat(output.c_str(), &written) == 0)
        state.counters["program_file_mb"] = double(written.st_size) / (1024.0 * 1024.0);
    std::remove(output.c_str());
}

void registerGeneratedFiles() {
    for (const bench::GeneratedFile *spec : {&bench::Mixed1M, &bench::Flat1M, &bench::Mixed5M}) {
        // The extension is dropped, so "mixed_1m.tap" gives benchmarks named "Compile/mixed_1m"
        // and "CompilerCommand/mixed_1m".
        const std::string tag = std::string(spec->name).substr(0, std::string(spec->name).rfind('.'));
        // The lambda keeps a pointer to an inline constant that lives for the whole program.
        benchmark::RegisterBenchmark(("Compile/" + tag).c_str(),
                                     [spec](benchmark::State &state) { compileFile(state, *spec); })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Iterations(1);
        benchmark::RegisterBenchmark(("CompilerCommand/" + tag).c_str(),
                                     [spec](benchmark::State &state) { compilerCommandOnFile(state, *spec); })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Iterations(1);
    }
}

} // namespace

int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // Registered at run time, after Initialize, and still subject to the command line's filter; a
    // file is generated only when a benchmark that needs it actually runs.
    registerGeneratedFiles();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
