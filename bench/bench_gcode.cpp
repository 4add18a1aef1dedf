// The G-code reader is the program's hot path: a load reads the whole file three times and every
// redraw once more. BM_ProcessFile_1M times one reading pass over a million CAM-style lines;
// BM_Floor_1M times the least any reader must do with the same bytes (split lines, read each
// word's number with from_chars into arrays), so the ratio shows the reader's own overhead.
// KESTROW_BENCH_GCODE names a file to read instead of the built-in one (for example one written by
// ../shared/bench/gen_gcode.py), so figures can be compared on the files every issue quotes.

#include "BenchRatios.h"

#include "gcode/GCodeLines.h"
#include "gcode/GCodeReader.h"
#include "gcode/KVX.h"

#include <QByteArray>
#include <QFile>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <cstdio>
#include <random>
#include <vector>

namespace {

constexpr int Lines = 1'000'000;

// A post-processor's output: header comments, then rapid moves, plunges, long G1 runs with four
// decimals and now and then an arc by I and J.
QByteArray camFile() {
    QByteArray text;
    text.reserve(Lines * 32);
    text += "%\n( Job: bench )\n( X= 24.0000, Y= 18.0000, Z= 0.7500 )\n";
    text += "( XY Origin for Material = Bottom Left Corner)\nG90 G21\nM3 S18000\nG0 Z5.0000\n";
    std::mt19937 random(42);
    std::uniform_real_distribution<double> coordinate(0, 600);
    std::uniform_real_distribution<double> depth(-6, 0);
    char line[128];
    int written = 7;
    while (written < Lines) {
        int n;
        const int kind = written % 50;
        if (kind == 0)
            n = std::snprintf(line, sizeof line, "G0 X%.4f Y%.4f\n", coordinate(random), coordinate(random));
        else if (kind == 1)
            n = std::snprintf(line, sizeof line, "G1 Z%.4f F600.0\n", depth(random));
        else if (kind % 7 == 0)
            n = std::snprintf(line, sizeof line, "G%d X%.4f Y%.4f I%.4f J%.4f\n", 2 + kind % 2,
                              coordinate(random), coordinate(random), depth(random), -depth(random));
        else
            n = std::snprintf(line, sizeof line, "G1 X%.4f Y%.4f Z%.4f\n", coordinate(random),
                              coordinate(random), depth(random));
        text.append(line, n);
        ++written;
    }
    return text;
}

QByteArray benchFile() {
    const QString path = qEnvironmentVariable("KESTROW_BENCH_GCODE");
    if (path.isEmpty())
        return camFile();
    QFile named(path);
    if (!named.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read KESTROW_BENCH_GCODE=%s\n", qPrintable(path));
        std::exit(1);
    }
    return named.readAll();
}

const QByteArray &file() {
    static const QByteArray text = benchFile();
    return text;
}

// A file that declares inches is read as the operator would have it: in inches, asking nothing.
TUnitSize unitOf(const QByteArray &text) {
    return text.left(4096).contains("G20") ? UsInches : EuMillimeter;
}

void reportMemory(benchmark::State &state) {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_mb"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void BM_ProcessFile_1M(benchmark::State &state) {
    TKVX kvx;
    kvx.UnitSize = unitOf(file());
    GCodeLines lines;
    lines.setText(file());
    GCodeReader reader(kvx);
    reader.setLines(&lines);
    reader.resetForNewFile();
    reader.ScanSetupComplete = true;
    for (auto _ : state) {
        reader.readPass();
        benchmark::DoNotOptimize(reader.CurPos.MaxTravel);
    }
    state.SetItemsProcessed(state.iterations() * lines.count());
    reportMemory(state);
}

void BM_Floor_1M(benchmark::State &state) {
    const QByteArray &text = file();
    const auto lineCount = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n') + 1);
    std::vector<double> values(lineCount * 4);
    std::vector<char> letters(values.size());
    for (auto _ : state) {
        const char *p = text.constData();
        const char *end = p + text.size();
        std::size_t slot = 0;
        while (p < end) {
            const char *lineEnd =
                static_cast<const char *>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
            if (!lineEnd)
                lineEnd = end;
            std::size_t inLine = 0;
            while (p < lineEnd) {
                while (p < lineEnd && *p == ' ')
                    ++p;
                if (p == lineEnd)
                    break;
                const char letter = *p++;
                if (letter == '(' || letter == '%')
                    break;
                double v = 0;
                auto [next, ec] = std::from_chars(p, lineEnd, v);
                p = next;
                if (inLine < 4) {
                    letters[slot + inLine] = letter;
                    values[slot + inLine] = v;
                }
                ++inLine;
                while (p < lineEnd && *p != ' ')
                    ++p;
            }
            p = lineEnd + 1;
            slot = (slot + 4) % values.size();
        }
        benchmark::DoNotOptimize(values.data());
        benchmark::DoNotOptimize(letters.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(lineCount));
    reportMemory(state);
}

} // namespace

BENCHMARK(BM_ProcessFile_1M)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Floor_1M)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) {
    // Medians of five unless the command line says otherwise.
    bench::Arguments args(argc, argv,
                          {"--benchmark_repetitions=5", "--benchmark_report_aggregates_only=true"});
    benchmark::Initialize(&args.argc(), args.argv());
    if (benchmark::ReportUnrecognizedArguments(args.argc(), args.argv()))
        return 1;
    bench::RatioReporter reporter({{"one reading pass", "BM_ProcessFile_1M", "BM_Floor_1M"}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
