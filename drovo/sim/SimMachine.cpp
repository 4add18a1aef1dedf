/*
 * Implements the simulated board's entry points and the thread that moves it through time. Most
 * public calls take the one mutex, run catchUp to bring simulated time up to now, check the
 * connection, then pass the request to the connection, probe-scan, motion and job-stream parts.
 * Calls that start or change motion release the lock before calling notify, so the worker wakes
 * and switches from sleeping to 2 ms ticks. Within an advance, direct motion and scan steps run
 * first, and whatever time is left goes to the job stream. A scheduled unplug is applied at its
 * exact simulated moment.
 */
#include "SimMachine.h"

#include "Saturated.h"

#include <algorithm>
#include <cstring>

namespace drovo {

namespace {

// Real time between worker wakeups while anything is active, whatever the time scale.
constexpr auto kTick = std::chrono::milliseconds(2);
// Bit of the output mask that switchRouter sets and clears and that setOutputs logs when it flips.
constexpr int kRouterPin = 32;

} // namespace

// Members are built in declaration order, so m_settings is filled before the parts that keep a
// reference to it. The lambda lets the job stream flip the router bit in m_outputs.
SimMachine::SimMachine(SimSettings settings)
    : m_settings(std::move(settings))
    , m_connection(m_settings, m_log)
    , m_probeScan(m_settings, m_log, m_connection)
    , m_motion(m_settings, m_log, m_connection, m_probeScan)
    , m_jobStream(m_settings, m_log, m_connection, m_motion, [this](bool on) { switchRouter(on); }) {
    // Started only in the body, so the worker's first catchUp sees fully built parts.
    m_thread = std::thread([this] { threadMain(); });
}

SimMachine::~SimMachine() {
    {
        std::lock_guard lock(m_mutex);
        // Set under the lock so the worker reads it on its next loop test.
        m_stopping = true;
        // Ends any compiler still running before the thread is joined and the parts are destroyed.
        m_jobStream.abandonLoad();
    }
    // Notify after releasing the lock, so the woken worker can take it, see m_stopping and leave
    // threadMain.
    notify();
    m_thread.join();
}

// ---- Time ------------------------------------------------------------------------------------

double SimMachine::simMillisecondsAt(Clock::time_point t) const {
    // Simulated ms are elapsed real ms times timeScale, e.g. 50 ms real at scale 10 is 500
    // simulated ms.
    return std::chrono::duration<double, std::milli>(t - m_startedAt).count() * m_settings.timeScale;
}

SimMachine::Clock::time_point SimMachine::realTimeOf(double simMs) const {
    // Inverse of simMillisecondsAt: simulated 500 ms at scale 10 maps to m_startedAt plus 50 ms.
    return m_startedAt + std::chrono::duration_cast<Clock::duration>(
                             std::chrono::duration<double, std::milli>(simMs / m_settings.timeScale));
}

int64_t SimMachine::clockMilliseconds() const {
    // Truncates toward zero and takes no lock; it reads only the start time and the settings.
    return int64_t(simMillisecondsAt(Clock::now()));
}

bool SimMachine::isActive() const {
    // Decides whether the worker ticks: a load in progress counts, but a paused or waiting run
    // does not, because nothing then changes from one tick to the next.
    return m_motion.isMoving() || m_jobStream.isMoving() || m_probeScan.isScanning() ||
           m_jobStream.isLoading();
}

bool SimMachine::isWorking() const {
    // Unlike isActive, a run counts even when paused or waiting for the operator, and a load does
    // not; it feeds the busy flag and the activity reported on connection loss.
    return m_motion.isMoving() || m_jobStream.isRunning() || m_probeScan.isScanning();
}

void SimMachine::threadMain() {
    // The lock is held for the whole loop and released only inside the waits.
    std::unique_lock lock(m_mutex);
    while (!m_stopping) {
        catchUp();
        // Each wake catches up and then chooses a wait: ticking, sleeping until a pending unplug,
        // or sleeping until notified. A spurious wake only causes an extra catchUp.
        if (isActive())
            m_wake.wait_until(lock, Clock::now() + kTick);
        else if (const auto unplugAt = m_connection.pendingUnplugMs(m_simNowMs))
            m_wake.wait_until(lock, realTimeOf(*unplugAt));
        else
            m_wake.wait(lock);
    }
}

void SimMachine::advanceTo(double simMs) {
    // Time never runs backward; a second call at the same instant does nothing.
    if (simMs <= m_simNowMs)
        return;
    // An unplug that falls inside the interval splits it. From 1000 ms to 1500 ms with an unplug
    // due at 1200 ms, the machine runs 0.2 s, loses the connection, then runs the remaining 0.3 s
    // with everything halted.
    if (const auto unplugAt = m_connection.pendingUnplugMs(m_simNowMs); unplugAt && simMs >= *unplugAt) {
        advance((*unplugAt - m_simNowMs) / 1000.0);
        m_simNowMs = *unplugAt;
        m_connection.setPlugged(false);
        loseConnection();
    }
    advance((simMs - m_simNowMs) / 1000.0);
    m_simNowMs = simMs;
    // Polled after time has moved, so a load that finishes within this interval is seen at the new
    // time.
    m_jobStream.pollLoad(m_simNowMs);
}

void SimMachine::advance(double seconds) {
    // A scan chains many short motions; each starts the moment the one before it ends.
    while (seconds > 1e-9) {
        if (m_probeScan.isScanning() && !m_motion.isMoving())
            m_probeScan.advanceScan(m_motion);
        if (m_motion.isMoving()) {
            // A direct move is straight: its ends bound every coordinate it passes through.
            noteDirectPosition();
            // The feed override also slows direct moves. SimMotion::advance returns the time left
            // after its move ends, and returns 0 at a zero rate, which ends the loop.
            seconds = m_motion.advance(seconds, m_jobStream.feedRate());
            noteDirectPosition();
        } else {
            // With no direct motion, the job stream takes all the remaining time in one call.
            m_jobStream.advance(seconds);
            break;
        }
    }
}

void SimMachine::loseConnection() {
    // The activity is read before anything is halted, because halting would make isWorking false.
    m_connection.loseConnection(isWorking() ? SimConnection::Activity::Working
                                            : SimConnection::Activity::Idle);
    m_motion.halt();
    m_jobStream.abandonRun();
    m_jobStream.forgetProgram();
    m_probeScan.abandonScan();
    // Clearing the outputs turns the router off without a log line.
    m_outputs = 0;
}

void SimMachine::switchRouter(bool on) {
    m_outputs = on ? (m_outputs | kRouterPin) : (m_outputs & ~kRouterPin);
}

// ---- Connection and status -----------------------------------------------------------------------

int SimMachine::connect() {
    std::lock_guard lock(m_mutex);
    // Catches up first, so an unplug already due is applied before the connection attempt.
    catchUp();
    return m_connection.connect();
}

int SimMachine::disconnect() {
    std::lock_guard lock(m_mutex);
    return m_connection.disconnect();
}

void SimMachine::setPlugged(bool plugged) {
    {
        std::lock_guard lock(m_mutex);
        // Time up to now is simulated with the old plug state before the new one takes effect.
        catchUp();
        m_connection.setPlugged(plugged);
        if (!plugged)
            loseConnection();
    }
    // Wakes the worker so it recomputes its wait around the new unplug schedule.
    notify();
}

void SimMachine::raiseError(int number, const std::string &message) {
    std::lock_guard lock(m_mutex);
    catchUp();
    m_connection.raiseError(number, message);
}

void SimMachine::setConfiguration(const TConfigurationStructure &configuration) {
    std::lock_guard lock(m_mutex);
    m_motion.setConfiguration(configuration);
}

void SimMachine::fillStatus(TStatusStructure &s) {
    std::lock_guard lock(m_mutex);
    catchUp();
    // Zeroed first, so any field no part writes reads as 0.
    std::memset(&s, 0, sizeof s);
    m_connection.fillStatus(s);
    m_motion.fillStatus(s);
    m_probeScan.fillStatus(s, m_motion.physical());
    m_jobStream.fillStatus(s);
    s.TimeInMilliseconds = saturated(int64_t(m_simNowMs));
    // A paused run, or one waiting for a tool change, keeps the stream marked busy.
    s.MotionStreamIsNotBusy = !m_jobStream.isLoading() && !isWorking() ? 1 : 0;
    s.IsMotionInProgress = m_motion.isMoving() || m_jobStream.isMoving() || m_probeScan.isScanning() ? 1 : 0;
    s.OutputPins = m_outputs;
    s.Ack = 1;
}

// ---- Direct motion -------------------------------------------------------------------------------

int SimMachine::startMove(double speed, const double axes[6], int mask, int mode) {
    {
        std::lock_guard lock(m_mutex);
        catchUp();
        // A run that waits for the operator (a tool change) leaves the machine to him: it may be
        // jogged, probed and moved, and goes on from its stop point only once back there.
        if (!m_connection.isConnected() || !axes || !(speed > 0) || mode < 0 || mode > 2 ||
            (m_jobStream.isRunning() && !m_jobStream.isWaitingForOperator()) || m_probeScan.isScanning())
            return 1;
        m_motion.startMove(speed, axes, mask, mode);
    }
    notify();
    return 0;
}

int SimMachine::startDeceleration() {
    {
        std::lock_guard lock(m_mutex);
        catchUp();
        if (!m_connection.isConnected())
            return 1;
        // Returns 0 even when nothing was moving; each part ignores a stop it has no motion for.
        m_motion.decelerate();
        m_jobStream.stopOnRequest();
        m_probeScan.stopScan();
    }
    notify();
    return 0;
}

int SimMachine::reset() {
    {
        std::lock_guard lock(m_mutex);
        catchUp();
        if (!m_connection.isConnected())
            return 1;
        // Unlike startDeceleration, a reset stops dead, clears the error and the outputs, and
        // resets the probe polarity.
        m_motion.halt();
        m_jobStream.endByReset();
        m_probeScan.abandonScan();
        m_outputs = 0;
        m_probeScan.resetPolarity();
        m_connection.clearError();
        m_log.add("Reset");
    }
    notify();
    return 0;
}

int SimMachine::setStopMasks(const int32_t masks[6]) {
    std::lock_guard lock(m_mutex);
    if (!m_connection.isConnected())
        return -1;
    m_motion.setStopMasks(masks);
    return 0;
}

int SimMachine::setPosition(const double axes[6]) {
    std::lock_guard lock(m_mutex);
    catchUp();
    if (!m_connection.isConnected() || !axes)
        return 1;
    m_motion.setPosition(axes);
    return 0;
}

int SimMachine::machineTravel(double minimum[6], double maximum[6]) {
    std::lock_guard lock(m_mutex);
    catchUp();
    if (!m_connection.isConnected())
        return 1;
    SimMotion::Axes low{}, high{};
    // Only X, Y and Z have soft limits. The fourth slot of low and high stays 0, and slots 3 to 5
    // are reported as 0.
    for (int i = 0; i < 3; ++i) {
        low[i] = m_settings.softMin[i];
        high[i] = m_settings.softMax[i];
    }
    // Limits are stored in physical coordinates and shifted by the current offset. A softMin X of
    // 0 with an offset of -100 reports -100.
    const SimMotion::Axes reportedLow = m_motion.reportedFromPhysical(low);
    const SimMotion::Axes reportedHigh = m_motion.reportedFromPhysical(high);
    for (int i = 0; i < 6; ++i) {
        minimum[i] = i < 3 ? reportedLow[i] : 0.0;
        maximum[i] = i < 3 ? reportedHigh[i] : 0.0;
    }
    return 0;
}

int SimMachine::setOutputs(int mask, int value) {
    std::lock_guard lock(m_mutex);
    catchUp();
    if (!m_connection.isConnected())
        return 1;
    const int before = m_outputs;
    // Only masked bits change. With outputs 33, mask 32 and value 0, the result is 1, which logs
    // "Router off".
    m_outputs = (m_outputs & ~mask) | (value & mask);
    if ((before ^ m_outputs) & kRouterPin)
        m_log.add(m_outputs & kRouterPin ? "Router on" : "Router off");
    return 0;
}

void SimMachine::noteDirectPosition() {
    const SimMotion::Axes now = m_motion.reported();
    for (int i = 0; i < 4; ++i) {
        // The first note after a take seeds both bounds with the current point; later notes only
        // widen them.
        m_directLow[i] = m_directNoted ? std::min(m_directLow[i], now[i]) : now[i];
        m_directHigh[i] = m_directNoted ? std::max(m_directHigh[i], now[i]) : now[i];
    }
    m_directNoted = true;
}

void SimMachine::takeDirectMotionExtremes(double low[4], double high[4]) {
    std::lock_guard lock(m_mutex);
    catchUp();
    // With nothing noted, the result is just the current position.
    if (!m_directNoted)
        noteDirectPosition();
    for (int i = 0; i < 4; ++i) {
        low[i] = m_directLow[i];
        high[i] = m_directHigh[i];
    }
    // Restarts the record from where the machine stands, so the next call covers only later
    // motion.
    m_directNoted = false;
    noteDirectPosition();
}

int SimMachine::outputPins() {
    std::lock_guard lock(m_mutex);
    catchUp();
    return m_outputs;
}

// ---- Probe ---------------------------------------------------------------------------------------

int SimMachine::setProbePolarity(int polarity) {
    std::lock_guard lock(m_mutex);
    catchUp();
    if (!m_connection.isConnected())
        return 1;
    return m_probeScan.setProbePolarity(polarity);
}

void SimMachine::setProbeTouched(bool touched) {
    std::lock_guard lock(m_mutex);
    catchUp();
    m_probeScan.setProbeTouched(touched);
}

// No catchUp: it only sets a counter that the next load consults.
void SimMachine::refuseNextLoads(int count) {
    std::lock_guard lock(m_mutex);
    m_jobStream.refuseNextLoads(count);
}

void SimMachine::setProbeAccessory(ProbeAccessory accessory) {
    std::lock_guard lock(m_mutex);
    catchUp();
    m_probeScan.setProbeAccessory(accessory);
}

void SimMachine::setSurface(double top, double tiltX, double tiltY) {
    std::lock_guard lock(m_mutex);
    catchUp();
    m_probeScan.setSurface(top, tiltX, tiltY);
}

// ---- Job stream ----------------------------------------------------------------------------------

int SimMachine::setGCodeStartingPoint(const double axes[6]) {
    std::lock_guard lock(m_mutex);
    if (!m_connection.isConnected() || !axes)
        return 1;
    // Returns the job stream's own result code without catching up.
    return m_jobStream.setStartingPoint(axes);
}

int SimMachine::setFeedRateOverride(int percent) {
    {
        std::lock_guard lock(m_mutex);
        catchUp();
        if (!m_connection.isConnected())
            return 1;
        m_jobStream.setFeedRateOverride(percent);
    }
    notify();
    return 0;
}

double SimMachine::plannedDurationSeconds() {
    std::lock_guard lock(m_mutex);
    catchUp();
    return m_jobStream.plannedDurationSeconds();
}

int SimMachine::startLoad(const std::string &path) {
    {
        std::lock_guard lock(m_mutex);
        catchUp();
        if (!m_connection.isConnected())
            return 1;
        if (m_jobStream.startLoad(path, m_simNowMs) != 0) {
            // A refusal says why, as a failed load does.
            m_connection.raiseError(kErrorLoad, m_jobStream.isRunning()
                                                    ? "The load of " + path + " was refused: a job is running"
                                                    : "The controller refused to load " + path);
            return 1;
        }
    }
    // Wakes the worker, which ticks while a load is in progress so pollLoad sees it finish.
    notify();
    return 0;
}

int SimMachine::startRun() {
    {
        std::lock_guard lock(m_mutex);
        catchUp();
        // A run cannot start during a direct move or a scan; the job stream then applies its own
        // checks.
        if (!m_connection.isConnected() || m_motion.isMoving() || m_probeScan.isScanning() ||
            m_jobStream.startRun() != 0)
            return 1;
    }
    notify();
    return 0;
}

int SimMachine::pauseRun(double rampSeconds) {
    {
        std::lock_guard lock(m_mutex);
        catchUp();
        if (!m_connection.isConnected() || m_jobStream.pause(rampSeconds) != 0)
            return 1;
    }
    notify();
    return 0;
}

int SimMachine::continueFromPause(double rampSeconds) {
    {
        std::lock_guard lock(m_mutex);
        catchUp();
        if (!m_connection.isConnected() || m_jobStream.continueFromPause(rampSeconds) != 0)
            return 1;
    }
    notify();
    return 0;
}

int SimMachine::continueFromToolChange(double rampSeconds) {
    {
        std::lock_guard lock(m_mutex);
        catchUp();
        if (!m_connection.isConnected() || m_jobStream.continueFromToolChange(rampSeconds) != 0)
            return 1;
    }
    notify();
    return 0;
}

// ---- Scan ----------------------------------------------------------------------------------------

int SimMachine::axesSetToZero(const double axes[6]) {
    std::lock_guard lock(m_mutex);
    if (!m_connection.isConnected() || !axes)
        return 1;
    // Sets only the scan's origin; the motion's reported position is untouched.
    m_probeScan.setScanOrigin(axes);
    return 0;
}

int SimMachine::startScan(double velocity, double limitX, double limitY, double limitZ, double stepX,
                          double stepY) {
    {
        std::lock_guard lock(m_mutex);
        catchUp();
        // Refused while a run exists, even one that is paused. The scan starts from the physical
        // position.
        if (!m_connection.isConnected() || m_jobStream.isRunning() || m_motion.isMoving() ||
            m_probeScan.startScan(m_motion.physical(), velocity, limitX, limitY, limitZ, stepX, stepY) != 0)
            return 1;
    }
    notify();
    return 0;
}

int SimMachine::saveScanStl(const std::string &path) {
    std::lock_guard lock(m_mutex);
    // Neither save catches up nor checks the connection.
    return m_probeScan.saveScanStl(path);
}

int SimMachine::saveScanData(const std::string &path) {
    std::lock_guard lock(m_mutex);
    return m_probeScan.saveScanData(path);
}

} // namespace drovo
