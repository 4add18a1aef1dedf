#include "SimMachine.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <unistd.h>

namespace drovo {

namespace {

constexpr auto kTick = std::chrono::milliseconds(2);
constexpr double kContactStep = 0.002; // mm between contact checks along a probing path
constexpr double kDefaultVelocity = 86.0;
constexpr double kDefaultAcceleration = 225.0;
constexpr double kDecelerationRamp = 0.5; // seconds, a stream stopped by a deceleration request

std::string formatAxes(const std::array<double, 4> &a)
{
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, "X%.4f Y%.4f Z%.4f A%.4f", a[0], a[1], a[2], a[3]);
    return buffer;
}

std::atomic<int> g_programCounter{0};

} // namespace

SimMachine::SimMachine(SimSettings settings)
    : m_settings(std::move(settings))
    , m_workpiece(m_settings)
    , m_plugged(m_settings.plugged)
    , m_accessory(m_settings.probe)
    , m_refuseNextLoad(m_settings.refuseNextLoad)
{
    m_physical = m_settings.startPosition;
    for (int i = 0; i < 4; ++i)
        m_offset[i] = -m_physical[i];
    m_thread = std::thread([this] { threadMain(); });
}

SimMachine::~SimMachine()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        m_compiler.reset();
    }
    notify();
    m_thread.join();
}

// ---- Time ------------------------------------------------------------------------------------

double SimMachine::simMillisecondsAt(Clock::time_point t) const
{
    return std::chrono::duration<double, std::milli>(t - m_startedAt).count() * m_settings.timeScale;
}

SimMachine::Clock::time_point SimMachine::realTimeOf(double simMs) const
{
    return m_startedAt + std::chrono::duration_cast<Clock::duration>(
                             std::chrono::duration<double, std::milli>(simMs / m_settings.timeScale));
}

int64_t SimMachine::clockMilliseconds() const
{
    return int64_t(simMillisecondsAt(Clock::now()));
}

bool SimMachine::isActive() const
{
    return m_direct.has_value() || (m_job && m_job->isMoving()) || m_scan.has_value() || m_loadInProgress;
}

void SimMachine::threadMain()
{
    std::unique_lock lock(m_mutex);
    while (!m_stopping) {
        advanceTo(simMillisecondsAt(Clock::now()));
        const bool unplugPending = m_plugged && m_settings.unplugAfterMs > 0 && m_simNowMs < m_settings.unplugAfterMs;
        if (isActive())
            m_wake.wait_until(lock, Clock::now() + kTick);
        else if (unplugPending)
            m_wake.wait_until(lock, realTimeOf(m_settings.unplugAfterMs));
        else
            m_wake.wait(lock);
    }
}

void SimMachine::advanceTo(double simMs)
{
    if (simMs <= m_simNowMs)
        return;
    if (m_plugged && m_settings.unplugAfterMs > 0 && simMs >= m_settings.unplugAfterMs &&
        m_simNowMs < m_settings.unplugAfterMs) {
        advance((m_settings.unplugAfterMs - m_simNowMs) / 1000.0);
        m_simNowMs = m_settings.unplugAfterMs;
        m_plugged = false;
        loseConnection();
    }
    advance((simMs - m_simNowMs) / 1000.0);
    m_simNowMs = simMs;
    pollLoad();
}

void SimMachine::advance(double seconds)
{
    // A scan chains many short motions; each starts the moment the one before it ends.
    while (seconds > 1e-9) {
        if (m_scan && !m_direct)
            advanceScan();
        if (m_direct) {
            seconds = advanceDirect(seconds);
        } else {
            if (m_job)
                advanceJob(seconds);
            break;
        }
    }
}

void SimMachine::loseConnection()
{
    if (m_connected)
        m_log.add("USB connection lost");
    if (m_direct || m_job || m_scan) {
        m_errorNumber = kErrorConnectionLost;
        m_errorMessage = "The connection was lost while the machine was working";
    }
    m_connected = false;
    m_direct.reset();
    m_job.reset();
    m_scan.reset();
    m_outputs = 0;
}

// ---- Coordinates and configuration ---------------------------------------------------------------

SimMachine::Axes SimMachine::reported() const
{
    Axes r;
    for (int i = 0; i < 4; ++i)
        r[i] = m_physical[i] + m_offset[i];
    return r;
}

SimMachine::Axes SimMachine::physicalFromReported(const Axes &r) const
{
    Axes p;
    for (int i = 0; i < 4; ++i)
        p[i] = r[i] - m_offset[i];
    return p;
}

MotionLimits SimMachine::limits() const
{
    MotionLimits l;
    const auto &c = m_configuration;
    l.maxVelocity = c.Max3DVelocity > 0 ? c.Max3DVelocity : kDefaultVelocity;
    l.maxAcceleration = c.Max3DAcceleration > 0 ? c.Max3DAcceleration : kDefaultAcceleration;
    for (int i = 0; i < 4; ++i) {
        l.axisVelocity[i] = c.MaxVelocity[i] > 0 ? c.MaxVelocity[i] : l.axisVelocity[i];
        l.axisAcceleration[i] = c.MaxAcceleration[i] > 0 ? c.MaxAcceleration[i] : l.axisAcceleration[i];
    }
    return l;
}

double SimMachine::moveAcceleration() const
{
    return m_configuration.Max3DAcceleration > 0 ? m_configuration.Max3DAcceleration : kDefaultAcceleration;
}

double SimMachine::jogAcceleration() const
{
    return m_configuration.JogAcceleration > 0 ? m_configuration.JogAcceleration : moveAcceleration();
}

void SimMachine::raiseError(int number, const std::string &message)
{
    m_errorNumber = number;
    m_errorMessage = message;
    m_log.add("Error " + std::to_string(number) + ": " + message);
}

// ---- Connection and status -----------------------------------------------------------------------

int SimMachine::connect()
{
    std::lock_guard lock(m_mutex);
    advanceTo(simMillisecondsAt(Clock::now()));
    if (!m_plugged)
        return 1;
    if (!m_connected)
        m_log.add("Connected to controller " + std::to_string(m_settings.serialNumber) + ", model " +
                  std::to_string(m_settings.modelNumber));
    m_connected = true;
    return 0;
}

int SimMachine::disconnect()
{
    std::lock_guard lock(m_mutex);
    if (m_connected)
        m_log.add("Disconnected");
    m_connected = false;
    return 0;
}

void SimMachine::setPlugged(bool plugged)
{
    {
        std::lock_guard lock(m_mutex);
        advanceTo(simMillisecondsAt(Clock::now()));
        m_plugged = plugged;
        if (!plugged)
            loseConnection();
    }
    notify();
}

void SimMachine::setConfiguration(const TConfigurationStructure &configuration)
{
    std::lock_guard lock(m_mutex);
    m_configuration = configuration;
    char buffer[160];
    std::snprintf(buffer, sizeof buffer, "Configuration: %d axes, %.1f mm/s, %.1f mm/s^2, jog %.1f mm/s^2",
                  configuration.NumberOfAxes, configuration.Max3DVelocity, configuration.Max3DAcceleration,
                  configuration.JogAcceleration);
    m_log.add(buffer);
}

void SimMachine::fillStatus(TStatusStructure &s)
{
    std::lock_guard lock(m_mutex);
    advanceTo(simMillisecondsAt(Clock::now()));
    std::memset(&s, 0, sizeof s);
    const Axes r = reported();
    for (int i = 0; i < 4; ++i) {
        s.Position[i] = r[i];
        s.ProbePosition[i] = m_probePosition[i];
        s.RawPositionInSteps[i] = int32_t(std::lround(r[i] * m_configuration.StepsPerUnit[i]));
    }
    s.ErrorNumber = m_errorNumber;
    s.IsConnected = m_connected ? 1 : 0;
    s.ModelNumber = m_settings.modelNumber;
    s.HardwareSerialNumber = m_settings.serialNumber;
    s.FirmwareVersionInstalled = m_settings.firmwareInstalled;
    s.FirmwareVersionMinimumRequired = m_settings.firmwareRequired;
    s.FirmwareIsUpdateRequired = m_settings.firmwareInstalled < m_settings.firmwareRequired ? 1 : 0;
    s.TimeInMilliseconds = int32_t(int64_t(m_simNowMs));
    s.MotionStreamLineNumber = m_loadInProgress && m_compiler ? int32_t(m_compiler->progressLine()) : m_streamLine;
    s.MotionStreamLoadTime = m_loadTimeMs;
    s.MotionStreamJobDuration = m_jobDuration;
    s.MotionStreamIsLoaded = m_program && !m_loadInProgress ? 1 : 0;
    s.MotionStreamIsLoadInProgress = m_loadInProgress ? 1 : 0;
    s.MotionStreamIsRunInProgress = m_job ? 1 : 0;
    s.MotionStreamIsWaitingForToolChange = m_job && m_job->isWaiting() ? 1 : 0;
    s.MotionStreamIsNotBusy = !m_loadInProgress && !m_job && !m_direct && !m_scan ? 1 : 0;
    s.MotionStreamIsSdCardPresent = m_settings.sdCardPresent ? 1 : 0;
    s.MotionStreamIsSdCardLatched = m_settings.sdCardPresent ? 1 : 0;
    if (m_loadInProgress && m_compiler)
        s.MotionStreamLoadProgress = int32_t(m_compiler->progressLine());
    s.MotionStreamToolNumber = m_toolNumber;
    s.MotionStreamExecutionPointer = m_job ? int32_t(m_job->stepIndex()) : 0;
    s.FeedRateOverride = m_feedOverride;
    s.IsMotionInProgress = m_direct || (m_job && m_job->isMoving()) || m_scan ? 1 : 0;
    s.IsDirectMotionInProgress = m_direct ? 1 : 0;
    s.OutputPins = m_outputs;
    const bool contact = contactSignal(m_physical);
    s.IsProbePinActivated = contact ? 1 : 0;
    switch (m_accessory) {
    case ProbeAccessory::TouchPlate: s.IsProbeInputPinOpen = contact ? 0 : 1; break;
    case ProbeAccessory::ScanProbe: s.IsProbeInputPinOpen = contact ? 1 : 0; break;
    case ProbeAccessory::None: s.IsProbeInputPinOpen = 1; break;
    }
    s.IsScanInProgress = m_scan ? 1 : 0;
    s.IsPaused = m_job && m_job->isPaused() ? 1 : 0;
    s.IsCycleStartActive = m_job ? 1 : 0;
    s.Ack = 1;
    const size_t n = std::min<size_t>(m_errorMessage.size(), DROVO_TEXT_BUFFER_SIZE - 1);
    std::memcpy(s.ErrorMessage, m_errorMessage.data(), n);
    s.ErrorMessage[n] = '\0';
}

// ---- Direct motion -------------------------------------------------------------------------------

bool SimMachine::contactSignal(const Axes &p) const
{
    return m_accessory != ProbeAccessory::None && (m_touchedByHand || m_workpiece.touches(p[0], p[1], p[2]));
}

void SimMachine::setProbeTouched(bool touched)
{
    std::lock_guard lock(m_mutex);
    advanceTo(simMillisecondsAt(Clock::now()));
    m_touchedByHand = touched;
}

void SimMachine::setProbeAccessory(ProbeAccessory accessory)
{
    std::lock_guard lock(m_mutex);
    advanceTo(simMillisecondsAt(Clock::now()));
    m_accessory = accessory;
    // The plate lies between bit and material only while it is the fitted accessory.
    m_workpiece.setPlate(accessory == ProbeAccessory::TouchPlate ? m_settings.plateThickness : 0.0);
}

bool SimMachine::stopsOnContact(const DirectMotion &m) const
{
    if (m_polarity == 1 || m_scan)
        return true;
    if (m.mode != 2)
        return false;
    for (int i = 0; i < 4; ++i)
        if (std::abs(m.unit[i]) > 1e-12 && (m_stopMasks[i] & 16))
            return true;
    return false;
}

void SimMachine::beginDirect(const Axes &target, double speed, double acceleration, int mode, int mask)
{
    DirectMotion m;
    m.from = m_physical;
    m.mode = mode;
    m.mask = mask;
    double length = 0;
    for (int i = 0; i < 4; ++i) {
        m.unit[i] = target[i] - m_physical[i];
        length += m.unit[i] * m.unit[i];
    }
    length = std::sqrt(length);
    if (length < 1e-9)
        return;
    const MotionLimits l = limits();
    double v = std::min(speed, l.maxVelocity);
    for (int i = 0; i < 4; ++i) {
        m.unit[i] /= length;
        if (std::abs(m.unit[i]) > 1e-12)
            v = std::min(v, l.axisVelocity[i] / std::abs(m.unit[i]));
    }
    // A careful controller never drives past its soft limits: it plans to stop on them.
    double reach = length;
    for (int i = 0; i < 3; ++i) {
        if (m.unit[i] > 1e-12)
            reach = std::min(reach, std::max(0.0, (m_settings.softMax[i] - m_physical[i]) / m.unit[i]));
        else if (m.unit[i] < -1e-12)
            reach = std::min(reach, std::max(0.0, (m_settings.softMin[i] - m_physical[i]) / m.unit[i]));
    }
    if (reach < length - 1e-9) {
        m.endsAtLimit = true;
        length = reach;
    }
    if (length < 1e-9) {
        raiseError(kErrorSoftLimit, "Soft limit: the move would leave the machine's travel");
        return;
    }
    m.profile = Trapezoid(length, 0, v, 0, acceleration);
    m.armed = !contactSignal(m_physical);
    m_direct = m;
}

int SimMachine::startMove(double speed, const double axes[6], int mask, int mode)
{
    {
        std::lock_guard lock(m_mutex);
        advanceTo(simMillisecondsAt(Clock::now()));
        if (!m_connected || !axes || !(speed > 0) || mode < 0 || mode > 2 || m_job || m_scan)
            return 1;
        const Axes now = reported();
        Axes target = now;
        for (int i = 0; i < 4; ++i)
            if (mask & (1 << i))
                target[i] = mode == 0 ? axes[i] : now[i] + axes[i];
        m_errorNumber = 0;
        m_errorMessage.clear();
        beginDirect(physicalFromReported(target), speed, mode == 2 ? jogAcceleration() : moveAcceleration(), mode,
                    mask);
    }
    notify();
    return 0;
}

double SimMachine::advanceDirect(double seconds)
{
    DirectMotion &m = *m_direct;
    const double rate = m_feedOverride / 100.0;
    if (rate <= 0)
        return 0;
    const double tau0 = m.tau;
    const double tau1 = std::min(m.profile.duration(), tau0 + seconds * rate);
    const double s0 = m.profile.distanceAt(tau0);
    const double s1 = m.profile.distanceAt(tau1);
    auto at = [&](double s) {
        Axes p;
        for (int i = 0; i < 4; ++i)
            p[i] = m.from[i] + m.unit[i] * s;
        return p;
    };
    if (stopsOnContact(m) && m_accessory != ProbeAccessory::None) {
        double previous = s0;
        for (double s = s0;; s = std::min(s1, s + kContactStep)) {
            const bool touching = contactSignal(at(s));
            if (touching && m.armed) {
                // Narrow the contact down between the last clear point and this one.
                double lo = previous, hi = s;
                while (hi - lo > 1e-6) {
                    const double mid = (lo + hi) / 2;
                    (contactSignal(at(mid)) ? hi : lo) = mid;
                }
                m_physical = at(hi);
                const Axes r = reported();
                m_probePosition = r;
                m_log.add("Probe contact at " + formatAxes(r));
                // The time the contact came, for whatever follows within this tick.
                double tLo = tau0, tHi = tau1;
                for (int i = 0; i < 60 && tHi - tLo > 1e-9; ++i) {
                    const double mid = (tLo + tHi) / 2;
                    (m.profile.distanceAt(mid) < hi ? tLo : tHi) = mid;
                }
                m_direct.reset();
                return std::max(0.0, seconds - (tHi - tau0) / rate);
            }
            if (!touching)
                m.armed = true;
            previous = s;
            if (s >= s1)
                break;
        }
    }
    m.tau = tau1;
    m_physical = at(s1);
    if (tau1 < m.profile.duration())
        return 0;
    const bool atLimit = m.endsAtLimit;
    m_direct.reset();
    if (atLimit)
        raiseError(kErrorSoftLimit, "Soft limit reached at " + formatAxes(reported()));
    return std::max(0.0, seconds - (tau1 - tau0) / rate);
}

int SimMachine::startDeceleration()
{
    {
        std::lock_guard lock(m_mutex);
        advanceTo(simMillisecondsAt(Clock::now()));
        if (!m_connected)
            return 1;
        if (m_direct) {
            DirectMotion &m = *m_direct;
            const double v = m.profile.speedAt(m.tau);
            const double a = m.mode == 2 ? jogAcceleration() : moveAcceleration();
            const double s = m.profile.distanceAt(m.tau);
            for (int i = 0; i < 4; ++i)
                m.from[i] += m.unit[i] * s;
            const double stopping = std::min(v * v / (2 * a), m.profile.length() - s);
            m.profile = Trapezoid(stopping, v, v, 0, a);
            m.tau = 0;
            m.endsAtLimit = false; // stopping on request, short of any limit
            if (stopping <= 1e-12)
                m_direct.reset();
        }
        if (m_job)
            m_job->pause(kDecelerationRamp);
        if (m_scan) {
            m_scan.reset();
            m_log.add("Scan stopped");
        }
    }
    notify();
    return 0;
}

int SimMachine::reset()
{
    {
        std::lock_guard lock(m_mutex);
        advanceTo(simMillisecondsAt(Clock::now()));
        if (!m_connected)
            return 1;
        m_direct.reset();
        if (m_job)
            m_log.add("Run ended by reset at line " + std::to_string(m_job->line()));
        m_job.reset();
        m_scan.reset();
        m_outputs = 0;
        m_polarity = 0;
        m_errorNumber = 0;
        m_errorMessage.clear();
        m_log.add("Reset");
    }
    notify();
    return 0;
}

int SimMachine::setStopMasks(const int32_t masks[6])
{
    std::lock_guard lock(m_mutex);
    if (!m_connected)
        return -1;
    for (int i = 0; i < 6; ++i)
        m_stopMasks[i] = masks ? masks[i] : 0;
    return 0;
}

int SimMachine::setProbePolarity(int polarity)
{
    std::lock_guard lock(m_mutex);
    advanceTo(simMillisecondsAt(Clock::now()));
    if (!m_connected || polarity < 0 || polarity > 2)
        return 1;
    m_polarity = polarity;
    if (polarity == 2)
        m_probePosition = {};
    return 0;
}

int SimMachine::setPosition(const double axes[6])
{
    std::lock_guard lock(m_mutex);
    advanceTo(simMillisecondsAt(Clock::now()));
    if (!m_connected || !axes)
        return 1;
    for (int i = 0; i < 4; ++i)
        m_offset[i] = axes[i] - m_physical[i];
    m_log.add("Position set to " + formatAxes({axes[0], axes[1], axes[2], axes[3]}));
    return 0;
}

int SimMachine::setGCodeStartingPoint(const double axes[6])
{
    std::lock_guard lock(m_mutex);
    if (!m_connected || !axes)
        return 1;
    if (m_job)
        return 1;
    m_log.add("G-code starting point " + formatAxes({axes[0], axes[1], axes[2], axes[3]}));
    m_programOrigin = {axes[0], axes[1], axes[2], axes[3]};
    return 0;
}

int SimMachine::axesSetToZero(const double axes[6])
{
    std::lock_guard lock(m_mutex);
    if (!m_connected || !axes)
        return 1;
    // The given location becomes the zero of the scan's measurements; positions are unchanged.
    m_scanOrigin = {axes[0], axes[1], axes[2], axes[3]};
    return 0;
}

int SimMachine::setOutputs(int mask, int value)
{
    std::lock_guard lock(m_mutex);
    advanceTo(simMillisecondsAt(Clock::now()));
    if (!m_connected)
        return 1;
    const int before = m_outputs;
    m_outputs = (m_outputs & ~mask) | (value & mask);
    if ((before ^ m_outputs) & 32)
        m_log.add(m_outputs & 32 ? "Router on" : "Router off");
    return 0;
}

int SimMachine::setFeedRateOverride(int percent)
{
    {
        std::lock_guard lock(m_mutex);
        advanceTo(simMillisecondsAt(Clock::now()));
        if (!m_connected)
            return 1;
        m_feedOverride = std::clamp(percent, 0, 300);
        if (m_job)
            m_job->setRate(m_feedOverride / 100.0);
    }
    notify();
    return 0;
}

int SimMachine::outputPins()
{
    std::lock_guard lock(m_mutex);
    advanceTo(simMillisecondsAt(Clock::now()));
    return m_outputs;
}

void SimMachine::setSurface(double top, double tiltX, double tiltY)
{
    std::lock_guard lock(m_mutex);
    advanceTo(simMillisecondsAt(Clock::now()));
    m_workpiece.setSurface(top, tiltX, tiltY);
}

double SimMachine::plannedDurationSeconds()
{
    std::lock_guard lock(m_mutex);
    advanceTo(simMillisecondsAt(Clock::now()));
    return m_program && !m_loadInProgress ? m_program->durationSeconds : 0.0;
}

// ---- Job stream ----------------------------------------------------------------------------------

std::string SimMachine::compilerPath() const
{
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

int SimMachine::startLoad(const std::string &path)
{
    {
        std::lock_guard lock(m_mutex);
        advanceTo(simMillisecondsAt(Clock::now()));
        if (!m_connected || m_job)
            return 1;
        if (m_refuseNextLoad) {
            m_refuseNextLoad = false;
            m_log.add("Load refused: " + path);
            return 1;
        }
        m_compiler.reset();
        const char *tmp = std::getenv("TMPDIR");
        const std::string compiledPath = std::string(tmp && *tmp ? tmp : "/tmp") + "/drovo-" + std::to_string(::getpid()) + "-" +
                         std::to_string(g_programCounter++) + ".program";
        const MotionLimits l = limits();
        auto list = [](const std::array<double, 4> &v) {
            char buffer[160];
            std::snprintf(buffer, sizeof buffer, "%.9g,%.9g,%.9g,%.9g", v[0], v[1], v[2], v[3]);
            return std::string(buffer);
        };
        std::vector<std::string> args = {"--output",       compiledPath,          "--velocity",
                                         std::to_string(l.maxVelocity), "--acceleration", std::to_string(l.maxAcceleration),
                                         "--axis-velocity", list(l.axisVelocity), "--axis-acceleration",
                                         list(l.axisAcceleration)};
        if (m_settings.compilerFault == CompilerFault::Crash)
            args.push_back("--inject-crash");
        args.push_back(path);
        m_program.reset();
        m_jobDuration = 0;
        m_streamLine = 0;
        m_errorNumber = 0;
        m_errorMessage.clear();
        m_loadInProgress = true;
        m_loadStartedMs = m_simNowMs;
        m_log.add("Load started: " + path);
        m_compiler = std::make_unique<CompilerProcess>(compilerPath(), args, compiledPath);
    }
    notify();
    return 0;
}

void SimMachine::pollLoad()
{
    if (!m_loadInProgress || !m_compiler)
        return;
    const CompilerProcess::Outcome outcome = m_compiler->outcome();
    if (!outcome.finished)
        return;
    m_compiler.reset();
    m_loadInProgress = false;
    m_loadTimeMs = int(m_simNowMs - m_loadStartedMs);
    if (!outcome.ok) {
        m_streamLine = int(outcome.lines);
        raiseError(kErrorLoad, outcome.error);
        return;
    }
    m_program = outcome.program;
    m_jobDuration = int(std::lround(m_program->durationSeconds));
    m_streamLine = 0;
    m_log.add("Loaded " + std::to_string(m_program->lineCount) + " lines, " + std::to_string(m_program->moveCount) +
              " moves, " + std::to_string(m_jobDuration) + " s");
}

int SimMachine::startRun()
{
    {
        std::lock_guard lock(m_mutex);
        advanceTo(simMillisecondsAt(Clock::now()));
        if (!m_connected || !m_program || m_loadInProgress || m_job || m_direct || m_scan)
            return 1;
        // Refuse a program that would leave the travel, before it moves at all.
        for (int i = 0; i < 3; ++i) {
            const double low = m_program->minimum[i] + m_programOrigin[i] - m_offset[i];
            const double high = m_program->maximum[i] + m_programOrigin[i] - m_offset[i];
            if (low < m_settings.softMin[i] - 1e-6 || high > m_settings.softMax[i] + 1e-6) {
                const char names[] = "XYZ";
                char buffer[200];
                std::snprintf(buffer, sizeof buffer,
                              "Soft limit: the program's %c range %.3f .. %.3f leaves the machine's travel",
                              names[i], m_program->minimum[i] + m_programOrigin[i],
                              m_program->maximum[i] + m_programOrigin[i]);
                raiseError(kErrorSoftLimit, buffer);
                return 1;
            }
        }
        Axes start;
        for (int i = 0; i < 4; ++i)
            start[i] = reported()[i] - m_programOrigin[i];
        StreamRun::Hooks hooks;
        hooks.routerOutput = [this](bool on) { m_outputs = on ? (m_outputs | 32) : (m_outputs & ~32); };
        hooks.operatorWait = [this](const ProgramStep &step) {
            if (step.kind == StepKind::ToolChange) {
                m_toolNumber = int(step.feed);
                m_log.add("Waiting for tool change to tool " + std::to_string(m_toolNumber) + " at line " +
                          std::to_string(step.line));
            } else {
                m_log.add("Program stop at line " + std::to_string(step.line));
            }
        };
        m_runOrigin = m_programOrigin;
        m_errorNumber = 0;
        m_errorMessage.clear();
        m_job.emplace(m_program, start, m_feedOverride / 100.0, std::move(hooks));
        m_log.add("Run started");
    }
    notify();
    return 0;
}

void SimMachine::advanceJob(double seconds)
{
    m_job->advance(seconds);
    Axes r;
    for (int i = 0; i < 4; ++i)
        r[i] = m_runOrigin[i] + m_job->position()[i];
    m_physical = physicalFromReported(r);
    m_streamLine = m_job->line();
    if (m_job->isFinished()) {
        m_log.add("Run finished");
        m_job.reset();
    }
}

int SimMachine::pauseRun(double rampSeconds)
{
    {
        std::lock_guard lock(m_mutex);
        advanceTo(simMillisecondsAt(Clock::now()));
        if (!m_connected || !m_job)
            return 1;
        if (!m_job->isPaused() && !m_job->isWaiting())
            m_log.add("Paused at line " + std::to_string(m_job->line()));
        m_job->pause(rampSeconds);
    }
    notify();
    return 0;
}

int SimMachine::continueFromPause(double rampSeconds)
{
    {
        std::lock_guard lock(m_mutex);
        advanceTo(simMillisecondsAt(Clock::now()));
        if (!m_connected || !m_job)
            return 1;
        if (m_job->isPaused() && !m_job->isWaiting())
            m_log.add("Continued at line " + std::to_string(m_job->line()));
        m_job->resume(rampSeconds, m_feedOverride / 100.0);
    }
    notify();
    return 0;
}

int SimMachine::continueFromToolChange(double rampSeconds)
{
    {
        std::lock_guard lock(m_mutex);
        advanceTo(simMillisecondsAt(Clock::now()));
        if (!m_connected || !m_job)
            return 1;
        if (m_job->isWaiting())
            m_log.add("Continued after tool change");
        m_job->continueAfterWait(rampSeconds, m_feedOverride / 100.0);
    }
    notify();
    return 0;
}

// ---- Scan ----------------------------------------------------------------------------------------

int SimMachine::startScan(double velocity, double limitX, double limitY, double limitZ, double stepX, double stepY)
{
    {
        std::lock_guard lock(m_mutex);
        advanceTo(simMillisecondsAt(Clock::now()));
        if (!m_connected || m_job || m_direct || m_scan)
            return 1;
        if (!(velocity > 0) || !(limitX > 0) || !(limitY > 0) || !(stepX > 0) || !(stepY > 0) || limitZ == 0 ||
            stepX > limitX || stepY > limitY)
            return 1;
        ScanRun scan;
        scan.velocity = velocity;
        scan.limitZ = -std::abs(limitZ);
        scan.stepX = stepX;
        scan.stepY = stepY;
        scan.start = m_physical;
        scan.columns = int(std::floor(limitX / stepX + 1e-9)) + 1;
        scan.rows = int(std::floor(limitY / stepY + 1e-9)) + 1;
        scan.phase = ScanPhase::Next;
        m_scanColumns = scan.columns;
        m_scanRows = scan.rows;
        m_scanPoints.assign(size_t(scan.columns) * size_t(scan.rows), ScanPoint{});
        m_scanComplete = false;
        m_errorNumber = 0;
        m_errorMessage.clear();
        m_scan = scan;
        m_log.add("Scan started: " + std::to_string(scan.columns) + " x " + std::to_string(scan.rows) + " points");
    }
    notify();
    return 0;
}

// Runs whenever no direct motion is under way, so the motion of the present phase has ended:
// records what it found and starts the next one. For each grid point: travel there at the
// starting height, plunge until contact, retract to the starting height.
void SimMachine::advanceScan()
{
    ScanRun &scan = *m_scan;
    const double a = moveAcceleration();
    // Serpentine order keeps travel short; points are stored by grid position.
    const auto column = [&] { return scan.row % 2 == 0 ? scan.column : scan.columns - 1 - scan.column; };
    while (m_scan && !m_direct) {
        switch (scan.phase) {
        case ScanPhase::Next: {
            if (scan.row == scan.rows) {
                m_scanComplete = true;
                m_log.add("Scan finished");
                m_scan.reset();
                return;
            }
            Axes target = scan.start;
            target[0] += column() * scan.stepX;
            target[1] += scan.row * scan.stepY;
            scan.phase = ScanPhase::Travel;
            beginDirect(target, scan.velocity, a, 0, 3);
            break;
        }
        case ScanPhase::Travel: {
            Axes target = m_physical;
            target[2] = scan.start[2] + scan.limitZ;
            scan.phase = ScanPhase::Plunge;
            beginDirect(target, scan.velocity, a, 0, 4);
            break;
        }
        case ScanPhase::Plunge: {
            const Axes r = reported();
            if (!contactSignal(m_physical)) {
                char buffer[160];
                std::snprintf(buffer, sizeof buffer, "Scan found no surface within the Z limit at X%.3f Y%.3f",
                              r[0] - m_scanOrigin[0], r[1] - m_scanOrigin[1]);
                m_scan.reset();
                raiseError(kErrorScanNoSurface, buffer);
                return;
            }
            m_scanPoints[size_t(scan.row) * size_t(scan.columns) + size_t(column())] = {
                r[0] - m_scanOrigin[0], r[1] - m_scanOrigin[1], r[2] - m_scanOrigin[2]};
            Axes up = m_physical;
            up[2] = scan.start[2];
            scan.phase = ScanPhase::Retract;
            beginDirect(up, scan.velocity, a, 0, 4);
            break;
        }
        case ScanPhase::Retract:
            if (++scan.column == scan.columns) {
                scan.column = 0;
                ++scan.row;
            }
            scan.phase = ScanPhase::Next;
            break;
        }
    }
}

int SimMachine::saveScanStl(const std::string &path)
{
    std::lock_guard lock(m_mutex);
    std::string error;
    if (!m_scanComplete)
        error = m_scan ? "scan in progress" : "no complete scan";
    if (!m_scanComplete || !ScanWriter(m_scanPoints, m_scanColumns, m_scanRows).writeStl(path, error)) {
        m_log.add("Scan not saved: " + error);
        return 1;
    }
    m_log.add("Scan saved to " + path);
    return 0;
}

int SimMachine::saveScanData(const std::string &path)
{
    std::lock_guard lock(m_mutex);
    std::string error;
    if (!m_scanComplete)
        error = m_scan ? "scan in progress" : "no complete scan";
    if (!m_scanComplete || !ScanWriter(m_scanPoints, m_scanColumns, m_scanRows).writeScanData(path, error)) {
        m_log.add("Scan data not saved: " + error);
        return 1;
    }
    m_log.add("Scan data saved to " + path);
    return 0;
}

} // namespace drovo
