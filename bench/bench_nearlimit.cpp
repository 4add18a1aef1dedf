// The near-limit program on its own, stage by stage: how long the least any program must do takes
// on each file of ../shared/bench/gen_gcode.py (read, split into lines, from_chars into a table,
// the polyline with arcs as chords drawn by a plain line raster), and the whole of it. bench_job
// runs the whole beside the real program's load and prints the ratio; this program shows where the
// near-limit time goes. See NearLimit.h for what the yardstick leaves out.

#include "BenchFiles.h"
#include "BenchRatios.h"
#include "NearLimit.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <string>

namespace {

// The preview's picture size in its default window.
constexpr int Width = 468, Height = 388;

void reportMemory(benchmark::State &state) {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_mb"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

std::string generated(benchmark::State &state, const bench::GeneratedFile &spec) {
    std::string why;
    std::string path = bench::generatedFile(spec, why);
    if (path.empty())
        state.SkipWithError(why.c_str());
    return path;
}

enum class Stage { Read, Split, Table, Draw, Whole };

void stage(benchmark::State &state, const bench::GeneratedFile &spec, Stage which) {
    const std::string path = generated(state, spec);
    if (path.empty())
        return;
    nearlimit::Load work;
    if (which != Stage::Whole && which != Stage::Read) {
        work.text = nearlimit::readFile(path);
        nearlimit::splitLines(work.text, work.starts);
        nearlimit::readTable(work.text, work.starts, work.rows);
    }
    for (auto _ : state) {
        switch (which) {
        case Stage::Read:
            work.text = nearlimit::readFile(path);
            break;
        case Stage::Split:
            nearlimit::splitLines(work.text, work.starts);
            break;
        case Stage::Table:
            nearlimit::readTable(work.text, work.starts, work.rows);
            break;
        case Stage::Draw:
            work.picture.reset(Width, Height);
            nearlimit::draw(work.rows, work.picture);
            break;
        case Stage::Whole:
            work.run(path, Width, Height);
            break;
        }
        benchmark::DoNotOptimize(work.text.data());
        benchmark::DoNotOptimize(work.picture.pixels.data());
    }
    state.counters["lines"] = static_cast<double>(work.starts.empty() ? 0 : work.starts.size() - 1);
    reportMemory(state);
}

void registerAll() {
    const struct {
        const char *name;
        Stage which;
    } stages[] = {{"Read", Stage::Read},
                  {"Split", Stage::Split},
                  {"Table", Stage::Table},
                  {"Draw", Stage::Draw},
                  {"Whole", Stage::Whole}};
    for (const bench::GeneratedFile *spec : {&bench::Mixed1M, &bench::Flat1M, &bench::Mixed5M}) {
        const std::string tag = std::string(spec->name).substr(0, std::string(spec->name).rfind('.'));
        for (const auto &s : stages) {
            const std::string name = "NearLimit" + std::string(s.name) + "/" + tag;
            const Stage which = s.which;
            benchmark::RegisterBenchmark(
                name.c_str(), [spec, which](benchmark::State &state) { stage(state, *spec, which); })
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime()
                ->Iterations(spec->lines > 1'000'000 ? 1 : 3);
        }
    }
}

} // namespace

int main(int argc, char **argv) {
    bench::Arguments args(argc, argv,
                          {"--benchmark_repetitions=3", "--benchmark_report_aggregates_only=true"});
    benchmark::Initialize(&args.argc(), args.argv());
    if (benchmark::ReportUnrecognizedArguments(args.argc(), args.argv()))
        return 1;
    registerAll();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
