// Runs one job on the simulated machine as the program does, answering every question with OK,
// until it ends — or until a test kills it, as a crash or a power cut would end the program.
//
//   run_job_until_killed STORAGE_FOLDER JOB [options]
//       loads JOB and runs it.
//   run_job_until_killed STORAGE_FOLDER --resume [options]
//       starts as the program does after a crash: takes the offered resume and runs it.
//
// Options:
//   --trace FILE       appends every position seen, a few times a machine move, as
//                      "PHASE LINE X Y Z" (reported mm; LINE from 0; PHASE S streaming, P paused,
//                      T tool change, O any other motion), written straight to the file so a kill
//                      loses none of what was written.
//   --zero-at X,Y,Z    before the job, moves there and sets the zero there.
//   --pause-at LINE    the operator presses Pause once the job reaches LINE (from 0).
//   --wait-ms MS       how long the operator takes at a pause or a tool change before pressing
//                      Continue (300 ms by default).
//
// Prints "running" once the run starts, "resuming LINE" when a resume is taken, "ended" when
// the job ran to its end.

#include "panel/ControlPanelCommands.h"
#include "core/CommandStack.h"
#include "core/Dialogs.h"
#include "gcode/KVX.h"
#include "job/JobResume.h"
#include "machine/MachineMotion.h"
#include "settings/PreferencesObject.h"
#include "support/RecordingView.h"
#include "support/ScriptedMachineDialogs.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QStringList>
#include <QTimer>

#include <cstdio>
#include <fcntl.h>
#include <optional>
#include <unistd.h>

namespace {

class OperatorSaysOk final : public Dialogs {
public:
    DialogButton ask(const QString &text, const QString &, DialogKind, DialogButtons buttons) override {
        if (text.contains(QStringLiteral("Resume from there?")))
            std::fprintf(stdout, "resume offered\n");
        std::fflush(stdout);
        return buttons.testFlag(DialogButton::Yes) ? DialogButton::Yes : DialogButton::Ok;
    }
    QString openFile(const QString &, const QString &, const QString &) override { return {}; }
    QString saveFile(const QString &, const QString &, const QString &) override { return {}; }
};

struct Options {
    QString storage;
    QString job;
    bool resume = false;
    QString trace;
    std::optional<TAxes> zeroAt;
    int pauseAt = -1;
    int waitMs = 300;
};

std::optional<Options> parse(const QStringList &args) {
    if (args.size() < 3)
        return std::nullopt;
    Options o;
    o.storage = args[1];
    int i = 2;
    if (args[2] == QStringLiteral("--resume"))
        o.resume = true;
    else
        o.job = args[2];
    for (++i; i + 1 < args.size(); i += 2) {
        const QString &name = args[i];
        const QString &value = args[i + 1];
        if (name == QStringLiteral("--trace")) {
            o.trace = value;
        } else if (name == QStringLiteral("--zero-at")) {
            const QStringList xyz = value.split(QLatin1Char(','));
            if (xyz.size() != 3)
                return std::nullopt;
            o.zeroAt = TAxes{xyz[0].toDouble(), xyz[1].toDouble(), xyz[2].toDouble(), 0};
        } else if (name == QStringLiteral("--pause-at")) {
            o.pauseAt = value.toInt();
        } else if (name == QStringLiteral("--wait-ms")) {
            o.waitMs = value.toInt();
        } else {
            return std::nullopt;
        }
    }
    return i == args.size() ? std::optional(o) : std::nullopt;
}

// What the operator at the machine does while the run goes on: presses Pause at the planned line,
// Continue after a pause or a tool change, and what is seen goes to the trace.
class Operator {
public:
    Operator(TControlPanelCommands &commands, const Options &options)
        : m_commands(commands)
        , m_options(options) {
        if (!options.trace.isEmpty())
            m_trace = ::open(options.trace.toLocal8Bit().constData(),
                             O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        m_timer.setInterval(2);
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] { look(); });
        m_timer.start();
    }
    ~Operator() {
        if (m_trace >= 0)
            ::close(m_trace);
    }
    Operator(const Operator &) = delete;
    Operator &operator=(const Operator &) = delete;

    // A run has begun since the start.
    bool sawRun() const { return m_sawRun; }

private:
    void look() {
        const TStatusStructure &status = m_commands.CommandStack->Status;
        const RunPhase phase = m_commands.RunState;
        m_sawRun = m_sawRun || phase != RunPhase::Idle;
        char kind = 'O';
        if (phase == RunPhase::Paused)
            kind = 'P';
        else if (phase == RunPhase::ToolChange)
            kind = 'T';
        else if (jobStreamStarted(phase) && status.MotionStreamIsRunInProgress != 0)
            kind = 'S';
        trace(kind, status.MotionStreamLineNumber);
        if (kind == 'S' && !m_paused && m_options.pauseAt >= 0 &&
            status.MotionStreamLineNumber >= m_options.pauseAt && status.IsPaused == 0) {
            m_paused = true;
            m_commands.CommandStack->RunCommand([this] { m_commands.PerformPause(); });
        }
        const TCommandState *bottom = m_commands.CommandStack->BottomCommandState();
        const bool waiting = (kind == 'P' || kind == 'T') && bottom && bottom->State == TCommandState::Paused;
        if (!waiting) {
            m_waiting.invalidate();
            return;
        }
        if (!m_waiting.isValid())
            m_waiting.start();
        else if (m_waiting.elapsed() >= m_options.waitMs) {
            m_waiting.invalidate();
            m_commands.CommandStack->RunCommand([this] { m_commands.ContinueButtonClickTask(); });
        }
    }

    void trace(char kind, int line) {
        if (m_trace < 0 || m_commands.CommandStack->Status.IsConnected == 0)
            return;
        const TAxes p = m_commands.CommandStack->getPosition();
        if (p == m_last && kind == m_lastKind)
            return;
        m_last = p;
        m_lastKind = kind;
        char text[160];
        const int n =
            std::snprintf(text, sizeof text, "%c %d %.4f %.4f %.4f\n", kind, line, p[0], p[1], p[2]);
        if (n > 0 && ::write(m_trace, text, static_cast<size_t>(n)) != n)
            std::fprintf(stderr, "trace not written\n");
    }

    TControlPanelCommands &m_commands;
    const Options &m_options;
    QTimer m_timer;
    QElapsedTimer m_waiting;
    int m_trace = -1;
    bool m_paused = false;
    bool m_sawRun = false;
    TAxes m_last{};
    char m_lastKind = 0;
};

} // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const std::optional<Options> options = parse(QCoreApplication::arguments());
    if (!options) {
        std::fprintf(stderr,
                     "usage: %s STORAGE_FOLDER JOB|--resume [--trace FILE] [--zero-at X,Y,Z] "
                     "[--pause-at LINE] [--wait-ms MS]\n",
                     argv[0]);
        return 2;
    }
    Dialogs::install(std::make_unique<OperatorSaysOk>());
    RecordingView view;
    TControlPanelCommands::Environment environment;
    environment.programsFolder = QStringLiteral(KESTROW_BIN_DIR "/");
    environment.startupFolder = options->storage + QLatin1Char('/');
    TControlPanelCommands commands(environment, &view, std::make_unique<ScriptedMachineDialogs>());
    if (commands.quitApplication)
        return 3;
    commands.getPreferences().MouseMovesOn = false;
    TKVX::ensureGlobal().UnitSize = EuMillimeter;
    commands.UpdateUnits();
    commands.PromptToDetectTouchplate = false;
    std::optional<Operator> hand;
    if (options->resume) {
        hand.emplace(commands, *options);
        if (!commands.jobResume().offerResume())
            return 5;
        std::fprintf(stdout, "resuming\n");
        std::fflush(stdout);
        // The resume runs from the event loop; it is over when the run has come and gone.
        QElapsedTimer waited;
        waited.start();
        while (!(hand->sawRun() && commands.RunState == RunPhase::Idle)) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            if (!hand->sawRun() && waited.elapsed() > 60000)
                return 6;
        }
    } else {
        if (options->zeroAt) {
            commands.CommandStack->RunCommand([&commands, at = *options->zeroAt] {
                commands.machineMotion().MoveToPositionWithDetails(20, at, AxesMaskXYZ);
                commands.machineMotion().waitWhileMoving();
                commands.setPosition({0, 0, 0, 0});
                commands.CommandStack->updateStatus();
            });
        }
        // The trace is in the job's coordinates: it begins once the zero is set.
        hand.emplace(commands, *options);
        commands.LoadGCodeFile(options->job);
        if (commands.RunFileWithPath.isEmpty())
            return 4;
        std::fprintf(stdout, "running\n");
        std::fflush(stdout);
        commands.actRunFileExecute();
    }
    if (!commands.stoppedStatus.isEmpty()) {
        std::fprintf(stdout, "stopped: %s\n", qPrintable(commands.stoppedStatus));
        return 7;
    }
    std::fprintf(stdout, "ended\n");
    return 0;
}
