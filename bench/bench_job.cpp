// Seeing a job: what an operator waits for when a million-line CAM file is loaded (the three
// reading passes, the picture, the text view), when the preview is resized, and when the text view
// follows the running line. The file is generated as a post-processor writes it: header comments,
// then raster finishing rows of short feed moves with arcs at the row ends and in the rows.
// KESTROW_BENCH_GCODE names a file to load instead (for example one written by
// ../shared/bench/gen_gcode.py).

#include "gcode/GCodeDisplayDockable.h"
#include "gcode/GCodeDockable.h"
#include "gcode/GCodeLines.h"
#include "gcode/KVX.h"
#include "gcode/ToolpathPreview.h"
#include "gcode/ToolpathView.h"

#include <Qsci/qsciscintilla.h>

#include <QApplication>
#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <random>

namespace {

constexpr int Lines = 1'000'000;

QByteArray camFile() {
    QByteArray text;
    text.reserve(static_cast<qsizetype>(Lines) * 34);
    text += "%\n( Job: bench_job )\n( X= 600.0000, Y= 400.0000, Z= 20.0000 )\n";
    text += "( XY Origin for Material = Bottom Left Corner)\n( Tool: 6mm ball nose )\n";
    text += "G90 G21\nG17\nM3\nS18000\nG0 Z5.0000\n";
    int written = 10;
    char line[128];
    const double step = 0.6;
    const double rowStep = 0.4;
    double y = 0;
    bool forward = true;
    auto add = [&](int n) {
        text.append(line, n);
        ++written;
    };
    add(std::snprintf(line, sizeof line, "G0 X0.0000 Y0.0000\n"));
    add(std::snprintf(line, sizeof line, "G1 Z-1.0000 F1200.0\n"));
    while (written < Lines - 2) {
        for (int k = 1; k <= 998 && written < Lines - 2; ++k) {
            const double x = forward ? k * step : (999 - k) * step;
            const double z = -1.0 - 0.8 * std::sin(x / 40.0) * std::cos(y / 30.0);
            if (k % 25 == 0) // a small bump cut as a half circle
                add(std::snprintf(line, sizeof line, "G3 X%.4f Y%.4f I%.4f J0.0000\n", x, y,
                                  forward ? -step / 2 : step / 2));
            else
                add(std::snprintf(line, sizeof line, "G1 X%.4f Y%.4f Z%.4f\n", x, y, z));
        }
        // The turn to the next row is an arc.
        const double x = forward ? 998 * step : step;
        add(std::snprintf(line, sizeof line, "G%d X%.4f Y%.4f I0.0000 J%.4f\n", forward ? 3 : 2, x,
                          y + rowStep, rowStep / 2));
        y += rowStep;
        forward = !forward;
    }
    text += "G0 Z5.0000\nM5\n";
    return text;
}

struct Fixture {
    Fixture() {
        path = qEnvironmentVariable("KESTROW_BENCH_GCODE");
        if (path.isEmpty()) {
            path = dir.filePath(QStringLiteral("bench_job.tap"));
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly) || file.write(camFile()) < 0)
                std::abort();
        }
        // The unit the file declares, so that its G20 or G21 asks nothing.
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            std::abort();
        const bool inches = file.read(4096).contains("G20");
        kvx.UnitSize = inches ? UsInches : EuMillimeter;
        kvx.UnitConversion = inches ? 25.4 : 1.0;
        display = std::make_unique<TfrmGCodeDisplay>(kvx);
        text = std::make_unique<TfrmGCode>();
        ToolpathHooks hooks;
        hooks.showLines = [this](const GCodeLines &lines) { text->setLines(lines); };
        display->setHooks(std::move(hooks));
        display->resize(476, 415);
        display->show();
        text->resize(600, 700);
        text->show();
        QApplication::processEvents();
    }

    // The file load as job loading runs it: the preview reads and draws, then the text view is
    // filled again from the preview's lines (LoadGCodeFormStrings) and shown.
    void load() {
        display->DisplayController(path);
        text->setLines(display->GCodeList());
        QApplication::processEvents();
        text->GCodeSynEdit()->viewport()->repaint();
        display->PanelImage()->repaint();
    }

    QTemporaryDir dir;
    QString path;
    TKVX kvx;
    std::unique_ptr<TfrmGCodeDisplay> display;
    std::unique_ptr<TfrmGCode> text;
};

Fixture &fixture() {
    static Fixture f;
    return f;
}

void reportMemory(benchmark::State &state) {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_mb"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void BM_LoadFile_1M(benchmark::State &state) {
    Fixture &f = fixture();
    for (auto _ : state) {
        f.load();
        benchmark::DoNotOptimize(f.display->preview().Bitmap().constBits());
    }
    state.counters["lines"] = f.display->GCodeList().count();
    reportMemory(state);
}
BENCHMARK(BM_LoadFile_1M)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_Redraw_1M(benchmark::State &state) {
    Fixture &f = fixture();
    if (!f.display->FileIsViewable())
        f.load();
    bool wide = false;
    for (auto _ : state) {
        f.display->resize(wide ? 476 : 560, wide ? 415 : 470);
        f.display->setWindowSize();
        f.display->PanelImage()->repaint();
        wide = !wide;
    }
    reportMemory(state);
}
BENCHMARK(BM_Redraw_1M)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

void BM_HighlightLine_1M(benchmark::State &state) {
    Fixture &f = fixture();
    if (!f.display->FileIsViewable())
        f.load();
    std::mt19937 random(7);
    std::uniform_int_distribution<int> line(1, f.text->lineCount());
    for (auto _ : state) {
        f.text->HighlightGCodeLine(line(random));
        f.text->GCodeSynEdit()->viewport()->repaint();
    }
    reportMemory(state);
}
BENCHMARK(BM_HighlightLine_1M)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(200);

} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
