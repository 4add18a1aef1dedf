/*
 * Drives a job through two phases. Loading hands the G-code file to a separate compiler process,
 * with the machine's motion limits and machine zero as arguments, and pollLoad collects its
 * result. Running wraps the compiled program in a StreamRun advanced by simulated time; its
 * positions, offset by the program origin captured at start, move the simulated machine. startLoad
 * and startRun refuse while a job exists, and startRun needs a finished load. Status shows the
 * compiler's progress while loading and the run's line afterwards, and while the run waits for the
 * operator, advance leaves it where it is.
 */
#include "SimJobStream.h"

#include "Saturated.h"

#include "MachineLog.h"
#include "SimConnection.h"
#include "SimMotion.h"
#include "SimSettings.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <unistd.h>
#include <vector>

namespace drovo {

namespace {

constexpr double kDecelerationRamp = 0.5;    // seconds, a stream stopped by a deceleration request
constexpr double kStopPointTolerance = 0.01; // mm (degrees for A): where Continue may go on from

} // namespace

SimJobStream::SimJobStream(const SimSettings &settings, MachineLog &log, SimConnection &connection,
                           SimMotion &motion, RouterSwitch routerSwitch)
    : m_settings(settings)
    , m_log(log)
    , m_connection(connection)
    , m_motion(motion)
    , m_routerSwitch(std::move(routerSwitch))
    , m_refuseLoads(settings.refuseNextLoad ? 1 : 0) {}

// ---- Load ----------------------------------------------------------------------------------------

std::string SimJobStream::compilerPath() const {
    // The compiler is looked for beside the shared object holding this code, found by dladdr on
    // the address of a local static. If that fails or the path has no slash, the bare name is
    // returned. The Missing fault selects a different file name.
    const char *name = m_settings.compilerFault == CompilerFault::Missing ? "drovogcodecompiler-missing"
                                                                          : "drovogcodecompiler";
    Dl_info info{};
    static const int anchor = 0;
    if (::dladdr(&anchor, &info) && info.dli_fname) {
        std::string self = info.dli_fname;
        const auto slash = self.rfind('/');
        if (slash != std::string::npos)
            return self.substr(0, slash + 1) + name;
    }
    return name;
}

int SimJobStream::startLoad(const std::string &path, double simNowMs) {
    if (m_job)
        return 1;
    // Each refused load uses up one refusal: with refuseNextLoad set, only the first load that
    // reaches here is refused.
    if (m_refuseLoads > 0) {
        --m_refuseLoads;
        m_log.add("Load refused: " + path);
        return 1;
    }
    // A load already in progress is dropped and replaced by this one; only an existing job refuses
    // a new load.
    m_compiler.reset();
    const MotionLimits l = m_motion.limits();
    auto list = [](const std::array<double, 4> &v) {
        char buffer[160];
        // Nine significant digits keep the limits close to their double values on the command
        // line.
        std::snprintf(buffer, sizeof buffer, "%.9g,%.9g,%.9g,%.9g", v[0], v[1], v[2], v[3]);
        return std::string(buffer);
    };
    // The compiled program goes to a private file the compiler process makes for it.
    std::vector<std::string> args = {"--velocity",          std::to_string(l.maxVelocity),
                                     "--acceleration",      std::to_string(l.maxAcceleration),
                                     "--axis-velocity",     list(l.axisVelocity),
                                     "--axis-acceleration", list(l.axisAcceleration)};
    // Where the machine's own zero lies in the program's coordinates: G53, G28 and G30 move in
    // the machine's frame, whatever the zero the operator set.
    const Axes machineZero = m_motion.reportedFromPhysical(Axes{});
    // This is machine zero in program coordinates: if machine zero is reported at X -100 and the
    // program origin is X 20, the compiler gets X -120.
    std::array<double, 4> zeroInProgram{};
    for (int i = 0; i < 4; ++i)
        zeroInProgram[i] = machineZero[i] - m_programOrigin[i];
    args.push_back("--machine-zero");
    args.push_back(list(zeroInProgram));
    if (m_settings.compilerFault == CompilerFault::Crash)
        args.push_back("--inject-crash");
    args.push_back(path);
    // These are cleared before compiling, so status shows no program, duration or line until
    // pollLoad accepts a result.
    m_program.reset();
    m_jobDuration = 0;
    m_streamLine = 0;
    m_connection.clearError();
    m_loadInProgress = true;
    m_loadStartedMs = simNowMs;
    m_log.add("Load started: " + path);
    m_compiler = std::make_unique<CompilerProcess>(compilerPath(), args);
    return 0;
}

void SimJobStream::pollLoad(double simNowMs) {
    if (!m_loadInProgress || !m_compiler)
        return;
    const CompilerProcess::Outcome outcome = m_compiler->outcome();
    if (!outcome.finished)
        return;
    m_compiler.reset();
    m_loadInProgress = false;
    // The load time is in simulated milliseconds, truncated, and is set whether the compile
    // succeeded or failed.
    m_loadTimeMs = int(simNowMs - m_loadStartedMs);
    if (!outcome.ok) {
        // On failure the status line number shows the compiler's outcome.lines and the load error
        // is raised; no program is kept.
        m_streamLine = int(outcome.lines);
        m_connection.raiseError(SimConnection::kErrorLoad, outcome.error);
        return;
    }
    m_program = outcome.program;
    m_jobDuration = int(std::lround(m_program->durationSeconds));
    m_streamLine = 0;
    m_log.add("Loaded " + std::to_string(m_program->lineCount) + " lines, " +
              std::to_string(m_program->moveCount) + " moves, " + std::to_string(m_jobDuration) + " s");
}

void SimJobStream::forgetProgram() {
    // Drops the compile, the program and its figures; only an unfinished compile adds a log line.
    if (m_loadInProgress)
        m_log.add("Load abandoned: the connection was lost");
    m_compiler.reset();
    m_loadInProgress = false;
    m_program.reset();
    m_jobDuration = 0;
    m_streamLine = 0;
}

double SimJobStream::plannedDurationSeconds() const {
    return m_program && !m_loadInProgress ? m_program->durationSeconds : 0.0;
}

// ---- Run -----------------------------------------------------------------------------------------

int SimJobStream::setStartingPoint(const double axes[6]) {
    if (m_job)
        return 1;
    // Only the first four of the six values are used, as X, Y, Z and A.
    m_log.add("G-code starting point " + SimMotion::formatAxes({axes[0], axes[1], axes[2], axes[3]}));
    m_programOrigin = {axes[0], axes[1], axes[2], axes[3]};
    return 0;
}

int SimJobStream::startRun() {
    // A run needs a completed load and no job already going.
    if (!m_program || m_loadInProgress || m_job)
        return 1;
    // Refuse a program that would leave the travel, before it moves at all.
    Axes lowReported{}, highReported{};
    // Only X, Y and Z are checked against the soft limits. For example, where reported and
    // physical coordinates coincide, a program reaching X 282.4 with origin X 20 and softMax X 300
    // ends 2.4 mm beyond the limit and is refused with that figure.
    for (int i = 0; i < 3; ++i) {
        lowReported[i] = m_program->minimum[i] + m_programOrigin[i];
        highReported[i] = m_program->maximum[i] + m_programOrigin[i];
    }
    const Axes low = m_motion.physicalFromReported(lowReported);
    const Axes high = m_motion.physicalFromReported(highReported);
    for (int i = 0; i < 3; ++i) {
        const double below = m_settings.softMin[i] - low[i];
        const double above = high[i] - m_settings.softMax[i];
        // A program that ends no more than 1e-6 mm beyond a limit still passes.
        if (below > 1e-6 || above > 1e-6) {
            const char names[] = "XYZ";
            char buffer[200];
            std::snprintf(buffer, sizeof buffer, "The job would leave the machine's travel in %c by %.1f mm",
                          names[i], std::max(below, above));
            m_connection.raiseError(SimConnection::kErrorSoftLimit, buffer);
            return 1;
        }
    }
    Axes start;
    // The run starts from where the machine stands, expressed in program coordinates.
    for (int i = 0; i < 4; ++i)
        start[i] = m_motion.reported()[i] - m_programOrigin[i];
    StreamRun::Hooks hooks;
    hooks.routerOutput = m_routerSwitch;
    hooks.operatorWait = [this](const ProgramStep &step) {
        if (step.kind == StepKind::ToolChange) {
            // As a real controller does: nobody changes a bit under a turning spindle.
            if (m_routerSwitch)
                m_routerSwitch(false);
            m_toolNumber = int(step.feed);
            m_log.add("Waiting for tool change to tool " + std::to_string(m_toolNumber) + " at line " +
                      std::to_string(step.line));
        } else {
            m_log.add("Program stop at line " + std::to_string(step.line));
        }
    };
    // Positions during the run are offset by the origin as it stood at start; setStartingPoint
    // refuses while a job exists.
    m_runOrigin = m_programOrigin;
    m_connection.clearError();
    m_job.emplace(m_program, start, feedRate(), std::move(hooks));
    m_log.add("Run started");
    return 0;
}

void SimJobStream::advance(double seconds) {
    if (!m_job)
        return;
    // While the run waits for the operator the machine is his to jog, probe and rename: the stream
    // holds its stop point until Continue.
    if (m_job->isWaiting())
        return;
    m_job->advance(seconds);
    Axes r;
    for (int i = 0; i < 4; ++i)
        r[i] = m_runOrigin[i] + m_job->position()[i];
    m_motion.moveToReported(r);
    // Reported from 0: the first line of the file is line 0 (the program adds one to show it).
    m_streamLine = std::max(0, m_job->line() - 1);
    if (m_job->isFinished()) {
        // The program's end stops the spindle, as RS274 controllers do at M2 and M30.
        if (m_routerSwitch)
            m_routerSwitch(false);
        m_log.add("Run finished");
        // The program stays loaded after the run, so startRun can be called again.
        m_job.reset();
    }
}

int SimJobStream::pause(double rampSeconds) {
    if (!m_job)
        return 1;
    // A line is logged only on entering a pause; the pause is passed on to the run every time.
    if (!m_job->isPaused() && !m_job->isWaiting())
        m_log.add("Paused at line " + std::to_string(m_job->line()));
    m_job->pause(rampSeconds);
    return 0;
}

int SimJobStream::continueFromPause(double rampSeconds) {
    if (!m_job)
        return 1;
    if (m_job->isPaused() && !m_job->isWaiting())
        m_log.add("Continued at line " + std::to_string(m_job->line()));
    m_job->resume(rampSeconds, feedRate());
    return 0;
}

int SimJobStream::continueFromToolChange(double rampSeconds) {
    if (!m_job)
        return 1;
    if (m_job->isWaiting()) {
        // The stream goes on from its stop point: the machine must be back there first.
        const Axes at = m_motion.reported();
        // Each of the four axes must be within 0.01 of the stop point; a single axis outside that
        // refuses the whole continue.
        for (int i = 0; i < 4; ++i)
            if (std::abs(at[i] - (m_runOrigin[i] + m_job->position()[i])) > kStopPointTolerance) {
                m_log.add("Continue refused: the machine is not at the stop point");
                return 1;
            }
        m_log.add("Continued after tool change");
    }
    m_job->continueAfterWait(rampSeconds, feedRate());
    return 0;
}

void SimJobStream::setFeedRateOverride(int percent) {
    // The override is clamped to 0–300 percent: 350 becomes 300 and -5 becomes 0. A running job
    // takes the new rate at once.
    m_feedOverride = std::clamp(percent, 0, 300);
    if (m_job)
        m_job->setRate(feedRate());
}

void SimJobStream::stopOnRequest() {
    // A deceleration request uses a fixed half-second ramp rather than one supplied by the caller.
    if (m_job)
        m_job->pause(kDecelerationRamp);
}

void SimJobStream::endByReset() {
    if (m_job)
        m_log.add("Run ended by reset at line " + std::to_string(m_job->line()));
    m_job.reset();
}

void SimJobStream::fillStatus(TStatusStructure &s) const {
    const bool compiling = m_loadInProgress && m_compiler;
    // While compiling, the line number and the load progress both show the compiler's progress
    // line, capped to the 32-bit field; otherwise the line number is the stream line.
    s.MotionStreamLineNumber = compiling ? saturated(m_compiler->progressLine()) : m_streamLine;
    s.MotionStreamLoadTime = m_loadTimeMs;
    s.MotionStreamJobDuration = m_jobDuration;
    s.MotionStreamIsLoaded = m_program && !m_loadInProgress ? 1 : 0;
    s.MotionStreamIsLoadInProgress = m_loadInProgress ? 1 : 0;
    s.MotionStreamIsRunInProgress = m_job ? 1 : 0;
    s.MotionStreamIsWaitingForToolChange = m_job && m_job->isWaiting() ? 1 : 0;
    s.MotionStreamIsSdCardPresent = m_settings.sdCardPresent ? 1 : 0;
    // Latched reports the same as present.
    s.MotionStreamIsSdCardLatched = m_settings.sdCardPresent ? 1 : 0;
    if (compiling)
        s.MotionStreamLoadProgress = saturated(m_compiler->progressLine());
    s.MotionStreamToolNumber = m_toolNumber;
    s.MotionStreamExecutionPointer = m_job ? saturated(uint64_t(m_job->stepIndex())) : 0;
    s.FeedRateOverride = m_feedOverride;
    s.IsPaused = m_job && m_job->isPaused() ? 1 : 0;
    s.IsCycleStartActive = m_job ? 1 : 0;
}

} // namespace drovo
