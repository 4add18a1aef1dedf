// Seeing a job: what an operator waits for when a million-line CAM file is loaded (the three
// reading passes, the picture, the text view), when the preview is resized, and when the text view
// follows the running line. The built-in file is generated as a post-processor writes it: header
// comments, then raster finishing rows of short feed moves with arcs at the row ends and in the
// rows; KESTROW_BENCH_GCODE names a file to use instead. The same load and redraw run on the files
// of ../shared/bench/gen_gcode.py (mixed 1M, 2d 1M, mixed 5M), each beside the near-limit program
// doing the same work (NearLimit.h), and the run ends with their ratios. Peak memory is the
// process's: measure a file's own peak by running its benchmarks alone (--benchmark_filter).
// The Responsiveness benchmarks load the built-in file through the whole main window on the
// simulated controller and report what the operator feels: the longest hold of the event loop
// during a load and a redraw, and the time from an e-stop click to the controller's reset.

#include "BenchFiles.h"
#include "BenchRatios.h"
#include "NearLimit.h"

#include "app/ApplicationWindows.h"
#include "app/ControlPanelForm.h"
#include "panel/ControlPanelCommands.h"
#include "settings/PreferencesObject.h"
#include "gcode/GCodeDisplayDockable.h"
#include "gcode/GCodeDockable.h"
#include "gcode/GCodeLines.h"
#include "gcode/KVX.h"
#include "gcode/ToolpathPreview.h"
#include "gcode/ToolpathView.h"

#include "drovoApi.h"

#include <Qsci/qsciscintilla.h>

#include <QApplication>
#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <thread>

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

// The preview window and the text view as job loading fills them. Created after the QApplication
// and destroyed before it: widgets outliving the application crash the program at exit.
struct Fixture {
    Fixture() {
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

    // The built-in file, or the one KESTROW_BENCH_GCODE names.
    QString ownFile() {
        if (ownPath.isEmpty()) {
            ownPath = qEnvironmentVariable("KESTROW_BENCH_GCODE");
            if (ownPath.isEmpty()) {
                ownPath = dir.filePath(QStringLiteral("bench_job.tap"));
                QFile file(ownPath);
                if (!file.open(QIODevice::WriteOnly) || file.write(camFile()) < 0)
                    std::abort();
            }
        }
        return ownPath;
    }

    // The file load as job loading runs it: the preview reads and draws (filling the text view on
    // the way), the text view is filled again from the preview's lines only when it does not hold
    // them all (LoadGCodeFormStrings), and both are shown.
    void load(const QString &path) {
        // The unit the file declares, so that its G20 or G21 asks nothing.
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            std::abort();
        const bool inches = file.read(4096).contains("G20");
        kvx.UnitSize = inches ? UsInches : EuMillimeter;
        kvx.UnitConversion = inches ? 25.4 : 1.0;
        display->DisplayController(path);
        if (text->fileLineCount() != display->GCodeList().count())
            text->setLines(display->GCodeList());
        QApplication::processEvents();
        text->GCodeSynEdit()->viewport()->repaint();
        display->PanelImage()->repaint();
        loaded = path;
    }

    void ensureLoaded(const QString &path) {
        if (loaded != path || !display->FileIsViewable())
            load(path);
    }

    QTemporaryDir dir;
    QString ownPath;
    QString loaded;
    TKVX kvx;
    std::unique_ptr<TfrmGCodeDisplay> display;
    std::unique_ptr<TfrmGCode> text;
};

std::unique_ptr<Fixture> theFixture;

Fixture &fixture() {
    if (!theFixture)
        theFixture = std::make_unique<Fixture>();
    return *theFixture;
}

void reportMemory(benchmark::State &state) {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_mb"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// The path of a generated file, or empty after telling the benchmark why it skips.
QString generated(benchmark::State &state, const bench::GeneratedFile &spec) {
    std::string why;
    const std::string path = bench::generatedFile(spec, why);
    if (path.empty())
        state.SkipWithError(why.c_str());
    return QString::fromStdString(path);
}

void load(benchmark::State &state, const QString &path) {
    Fixture &f = fixture();
    for (auto _ : state) {
        f.load(path);
        benchmark::DoNotOptimize(f.display->preview().Bitmap().constBits());
    }
    state.counters["lines"] = f.display->GCodeList().count();
    reportMemory(state);
}

// A resize redraws by a full display pass.
void redraw(benchmark::State &state, const QString &path) {
    Fixture &f = fixture();
    f.ensureLoaded(path);
    bool wide = false;
    for (auto _ : state) {
        f.display->resize(wide ? 476 : 560, wide ? 415 : 470);
        f.display->setWindowSize();
        f.display->PanelImage()->repaint();
        wide = !wide;
    }
    reportMemory(state);
}

void BM_LoadFile_1M(benchmark::State &state) {
    load(state, fixture().ownFile());
}
BENCHMARK(BM_LoadFile_1M)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_Redraw_1M(benchmark::State &state) {
    redraw(state, fixture().ownFile());
}
BENCHMARK(BM_Redraw_1M)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(4);

void BM_HighlightLine_1M(benchmark::State &state) {
    Fixture &f = fixture();
    f.ensureLoaded(f.ownFile());
    std::mt19937 random(7);
    std::uniform_int_distribution<int> line(1, f.text->lineCount());
    for (auto _ : state) {
        f.text->HighlightGCodeLine(line(random));
        f.text->GCodeSynEdit()->viewport()->repaint();
    }
    reportMemory(state);
}
BENCHMARK(BM_HighlightLine_1M)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(200);

// The same work near the limit, on the picture size the preview draws.
void nearLimitLoad(benchmark::State &state, const std::string &path) {
    const QSize size = fixture().display->preview().pictureSize();
    nearlimit::Load work;
    for (auto _ : state) {
        work.run(path, size.width(), size.height());
        benchmark::DoNotOptimize(work.picture.pixels.data());
    }
    state.counters["lines"] = static_cast<double>(work.rows.size());
}

// A redraw near the limit reads the text in memory again and draws, as the program does.
void nearLimitRedraw(benchmark::State &state, const std::string &path) {
    const QSize size = fixture().display->preview().pictureSize();
    nearlimit::Load work;
    work.text = nearlimit::readFile(path);
    nearlimit::splitLines(work.text, work.starts);
    for (auto _ : state) {
        nearlimit::readTable(work.text, work.starts, work.rows);
        work.picture.reset(size.width(), size.height());
        nearlimit::draw(work.rows, work.picture);
        benchmark::DoNotOptimize(work.picture.pixels.data());
    }
}

// ---- the whole window on the simulated controller ----

// The main window with its other windows, on the simulated controller, as the program starts it.
// Questions are answered by the unattended dialogs: the cautious answer, no virtual zero.
struct WindowFixture {
    WindowFixture() {
        TControlPanelForm::Options options;
        options.programsFolder = QCoreApplication::applicationDirPath() + QLatin1Char('/');
        options.startupFolder = startup.path() + QLatin1Char('/');
        form = std::make_unique<TControlPanelForm>(options);
        windows = std::make_unique<ApplicationWindows>(form.get());
        form->attachWindows(windows.get());
        form->commands()->getPreferences().MouseMovesOn = false;
        form->show();
        QApplication::processEvents();
        for (QPushButton *button : form->findChildren<QPushButton *>())
            if (button->text() == QStringLiteral("STOP"))
                stop = button;
        progress = form->findChild<QProgressBar *>(QStringLiteral("loadProgress"));
        if (!stop || !progress)
            std::abort();
    }
    ~WindowFixture() {
        // Docked windows sit inside the main window: they go first.
        windows.reset();
        form.reset();
    }
    TControlPanelCommands &commands() { return *form->commands(); }

    QTemporaryDir startup;
    std::unique_ptr<TControlPanelForm> form;
    std::unique_ptr<ApplicationWindows> windows;
    QPushButton *stop = nullptr;
    QProgressBar *progress = nullptr;
};

std::unique_ptr<WindowFixture> theWindow;

WindowFixture &window() {
    if (!theWindow)
        theWindow = std::make_unique<WindowFixture>();
    return *theWindow;
}

// The longest time between two turns of the event loop while it watches.
class LoopGaps {
public:
    LoopGaps() {
        m_tick.setInterval(2);
        QObject::connect(&m_tick, &QTimer::timeout, &m_tick, [this] {
            if (m_clock.isValid())
                m_longestMs = std::max(m_longestMs, m_clock.elapsed());
            m_clock.start();
        });
        m_tick.start();
    }
    qint64 longestMs() const { return m_longestMs; }

private:
    QTimer m_tick;
    QElapsedTimer m_clock;
    qint64 m_longestMs = 0;
};

// Notes the controller's clock when a mouse press reaches the watched button.
class PressWatch : public QObject {
public:
    explicit PressWatch(std::atomic<qint64> &at)
        : m_at(at) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::MouseButtonPress && m_at < 0)
            m_at = drovoSimClockMilliseconds();
        return QObject::eventFilter(watched, event);
    }

private:
    std::atomic<qint64> &m_at;
};

// A click on `button` posted as the operator's hand makes it, from whichever thread.
void postClick(QPushButton *button, QPointF centre, QPointF global) {
    QCoreApplication::postEvent(button, new QMouseEvent(QEvent::MouseButtonPress, centre, global,
                                                        Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
    QCoreApplication::postEvent(button, new QMouseEvent(QEvent::MouseButtonRelease, centre, global,
                                                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
}

void BM_Responsiveness_LongestHold(benchmark::State &state) {
    WindowFixture &w = window();
    const QString job = fixture().ownFile();
    qint64 load = 0;
    qint64 redraw = 0;
    for (auto _ : state) {
        {
            LoopGaps gaps;
            w.commands().LoadGCodeFile(job);
            load = gaps.longestMs();
        }
        if (w.commands().RunFileWithPath != job)
            state.SkipWithError("the job did not load");
        LoopGaps gaps;
        w.windows->GCodeDisplay->FastDisplay();
        redraw = gaps.longestMs();
    }
    state.counters["load_longest_hold_ms"] = static_cast<double>(load);
    state.counters["redraw_longest_hold_ms"] = static_cast<double>(redraw);
}
BENCHMARK(BM_Responsiveness_LongestHold)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// The click comes from another thread at a moment the load does not choose, once the picture is
// being drawn; both times are on the controller's clock.
void BM_Responsiveness_EStopDuringLoad(benchmark::State &state) {
    WindowFixture &w = window();
    const QString job = fixture().ownFile();
    const QPointF centre(w.stop->width() / 2.0, w.stop->height() / 2.0);
    const QPointF global = w.stop->mapToGlobal(centre);
    std::atomic<qint64> clickedAt{-1};
    std::atomic<qint64> handledAt{-1};
    for (auto _ : state) {
        clickedAt = -1;
        handledAt = -1;
        std::atomic<bool> drawing{false};
        QMetaObject::Connection watching =
            QObject::connect(w.progress, &QProgressBar::valueChanged, w.progress, [&](int value) {
                if (value >= 40)
                    drawing = true;
            });
        PressWatch watch(handledAt);
        w.stop->installEventFilter(&watch);
        std::thread hand([&] {
            const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(120);
            while (!drawing && std::chrono::steady_clock::now() < giveUp)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            if (!drawing)
                return;
            clickedAt = drovoSimClockMilliseconds();
            postClick(w.stop, centre, global);
        });
        w.commands().LoadGCodeFile(job);
        hand.join();
        QObject::disconnect(watching);
        w.stop->removeEventFilter(&watch);
        QApplication::processEvents();
    }
    if (clickedAt < 0 || handledAt < 0)
        state.SkipWithError("the click did not land during the load");
    state.counters["estop_click_to_reset_ms"] = static_cast<double>(handledAt - clickedAt);
}
BENCHMARK(BM_Responsiveness_EStopDuringLoad)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_Responsiveness_EStopDuringRedraw(benchmark::State &state) {
    WindowFixture &w = window();
    const QString job = fixture().ownFile();
    if (w.commands().RunFileWithPath != job)
        w.commands().LoadGCodeFile(job);
    std::atomic<qint64> clickedAt{-1};
    std::atomic<qint64> handledAt{-1};
    for (auto _ : state) {
        clickedAt = -1;
        handledAt = -1;
        PressWatch watch(handledAt);
        w.stop->installEventFilter(&watch);
        // Fires from the redraw's own answer to events.
        QTimer hand;
        hand.setSingleShot(true);
        QObject::connect(&hand, &QTimer::timeout, &hand, [&] {
            const QPointF centre(w.stop->width() / 2.0, w.stop->height() / 2.0);
            clickedAt = drovoSimClockMilliseconds();
            postClick(w.stop, centre, w.stop->mapToGlobal(centre));
        });
        hand.start(30);
        w.windows->GCodeDisplay->FastDisplay();
        QApplication::processEvents();
        w.stop->removeEventFilter(&watch);
    }
    if (clickedAt < 0 || handledAt < 0)
        state.SkipWithError("the click did not land during the redraw");
    state.counters["estop_click_to_reset_ms"] = static_cast<double>(handledAt - clickedAt);
}
BENCHMARK(BM_Responsiveness_EStopDuringRedraw)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

std::vector<bench::RatioPair> registerGeneratedFiles() {
    const bench::GeneratedFile *files[] = {&bench::Mixed1M, &bench::Flat1M, &bench::Mixed5M};
    const auto tagOf = [](const bench::GeneratedFile *spec) {
        return std::string(spec->name).substr(0, std::string(spec->name).rfind('.'));
    };
    // The near-limit program runs first: after a real load the process's heap is large and
    // scattered, and the near-limit's fresh buffers would pay for it (twice its time, measured).
    for (const bench::GeneratedFile *spec : files) {
        const bool big = spec->lines > 1'000'000;
        benchmark::RegisterBenchmark(("NearLimitLoad/" + tagOf(spec)).c_str(),
                                     [spec](benchmark::State &state) {
                                         const QString path = generated(state, *spec);
                                         if (!path.isEmpty())
                                             nearLimitLoad(state, path.toStdString());
                                     })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Iterations(1);
        benchmark::RegisterBenchmark(("NearLimitRedraw/" + tagOf(spec)).c_str(),
                                     [spec](benchmark::State &state) {
                                         const QString path = generated(state, *spec);
                                         if (!path.isEmpty())
                                             nearLimitRedraw(state, path.toStdString());
                                     })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Iterations(big ? 1 : 2);
    }
    std::vector<bench::RatioPair> pairs;
    for (const bench::GeneratedFile *spec : files) {
        const std::string tag = tagOf(spec);
        const bool big = spec->lines > 1'000'000;
        benchmark::RegisterBenchmark(("Load/" + tag).c_str(),
                                     [spec](benchmark::State &state) {
                                         const QString path = generated(state, *spec);
                                         if (!path.isEmpty())
                                             load(state, path);
                                     })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Iterations(1);
        benchmark::RegisterBenchmark(("Redraw/" + tag).c_str(),
                                     [spec](benchmark::State &state) {
                                         const QString path = generated(state, *spec);
                                         if (!path.isEmpty())
                                             redraw(state, path);
                                     })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Iterations(big ? 1 : 2);
        pairs.push_back({"whole load of " + tag, "Load/" + tag, "NearLimitLoad/" + tag});
        pairs.push_back({"redraw after a resize of " + tag, "Redraw/" + tag, "NearLimitRedraw/" + tag});
    }
    return pairs;
}

} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The window's stores stay out of the real home folder; its controller runs at its own pace,
    // so that the e-stop's times are milliseconds.
    QStandardPaths::setTestModeEnabled(true);
    qunsetenv("DROVO_SIM_TIME_SCALE");
    // Medians of three unless the command line says otherwise.
    bench::Arguments args(argc, argv,
                          {"--benchmark_repetitions=3", "--benchmark_report_aggregates_only=true"});
    QApplication app(args.argc(), args.argv());
    benchmark::Initialize(&args.argc(), args.argv());
    if (benchmark::ReportUnrecognizedArguments(args.argc(), args.argv()))
        return 1;
    bench::RatioReporter reporter(registerGeneratedFiles());
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    theWindow.reset();
    theFixture.reset();
    return 0;
}
