// The C entry points: each call forwards to the one simulated machine of this process.
#include "drovoApi.h"

#include "ApiGuard.h"
#include "SimMachine.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <utility>

namespace {

// Guards g_machine, g_status and g_configuration; every read or swap of these three goes through
// it.
std::mutex g_mutex;
// Handed out by copy from machine(), so a call that is still running keeps its machine alive even
// after drovoSimReset has put a new one in its place.
std::shared_ptr<drovo::SimMachine> g_machine;
// The caller's status record, kept by pointer from drovoApiInitialize and filled by
// drovoApiReadStatus; null until the first successful initialize.
TStatusStructure *g_status = nullptr;
TConfigurationStructure *g_configuration = nullptr;

// Builds the machine on first use, from the environment's settings, and returns a copy of the
// pointer so the caller works on it after the lock is released.
std::shared_ptr<drovo::SimMachine> machine() {
    std::lock_guard lock(g_mutex);
    if (!g_machine)
        g_machine = std::make_shared<drovo::SimMachine>(drovo::SimSettings::fromEnvironment());
    return g_machine;
}

// Copies at most DROVO_SHORT_TEXT_MAX bytes and records the count in the length byte, writing no
// terminator. A longer text is cut; for example, 300 characters become the first
// DROVO_SHORT_TEXT_MAX. A null record is ignored.
void toShortString(const std::string &text, TDrovoShortString *out) {
    if (!out)
        return;
    const size_t n = std::min<size_t>(text.size(), DROVO_SHORT_TEXT_MAX);
    out->length = uint8_t(n);
    std::memcpy(out->text, text.data(), n);
}

// Keeps one byte for the terminator, so at most DROVO_TEXT_BUFFER_SIZE - 1 bytes are copied and
// the result is always terminated; an empty text just clears the buffer.
void copyToBuffer(const std::string &text, char *buffer) {
    if (!buffer)
        return;
    const size_t n = std::min<size_t>(text.size(), DROVO_TEXT_BUFFER_SIZE - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
}

// A path buffer is 4096 bytes; a missing terminator must not make us read beyond it.
std::string pathFrom(const char *path) {
    if (!path)
        return {};
    // With a 4096-byte buffer, a path of 4095 bytes with its terminator at index 4095 passes; a
    // buffer with no zero in its 4096 bytes gives length 4096 and is refused as empty.
    const size_t length = strnlen(path, DROVO_TEXT_BUFFER_SIZE);
    // Without its terminator inside the buffer the path may have been cut: it is refused.
    return length < DROVO_TEXT_BUFFER_SIZE ? std::string(path, length) : std::string();
}

// A non-finite number would stay in the machine's position for good, or give a move that never
// ends; such a request is refused at the door.
bool allFinite(const double *values, int count) {
    // A null array counts as not finite, so every caller refuses it along with NaN and infinities.
    return values && std::all_of(values, values + count, [](double v) { return std::isfinite(v); });
}

// Passed to guardedCall as the way a failure inside a call is reported: it is raised on the
// machine as an internal error carrying the message.
void reportFailure(const std::string &message) {
    machine()->raiseError(DROVO_ERROR_INTERNAL, message);
}

// Marked noexcept, so any exception that got out of guardedCall would terminate the process rather
// than unwind into a C caller.
template <class Call> int32_t guarded(const char *name, Call &&call) noexcept {
    return drovo::guardedCall(name, reportFailure, std::forward<Call>(call));
}

// Fits a void call to guardedCall's int32_t shape by returning 0; that result is dropped.
template <class Call> void guardedVoid(const char *name, Call &&call) noexcept {
    drovo::guardedCall(name, reportFailure, [&]() -> int32_t {
        call();
        return 0;
    });
}

// Zero is a valid ramp (an immediate stop or start); negatives, NaN and infinities are not. It is
// also the test for the two spare axis slots.
bool isRamp(double seconds) {
    return std::isfinite(seconds) && seconds >= 0;
}

// Below this a speed (mm/s) or an acceleration (mm/s²) would make a move last for days.
constexpr double SlowestSensible = 1e-3;
// Steps per unit outside this are no machine's: a slip of a key, or a unit read wrongly.
constexpr double FewestStepsPerUnit = 1e-3;
constexpr double MostStepsPerUnit = 1e7;

// Why the machine cannot move with this configuration; empty when it can.
std::string configurationProblem(const TConfigurationStructure &c) {
    // Messages longer than 199 characters are cut by snprintf.
    char text[200];
    const auto positive = [](double v) { return std::isfinite(v) && v >= SlowestSensible; };
    // An axis of -1 marks a setting that belongs to no axis, and the message is worded without
    // one.
    const auto say = [&](const char *what, int axis, double value) {
        if (axis < 0)
            std::snprintf(text, sizeof text, "The configuration was refused: %s is %g", what, value);
        else
            std::snprintf(text, sizeof text, "The configuration was refused: %s of axis %d is %g", what, axis,
                          value);
        return std::string(text);
    };
    // Checks run in this order and only the first problem found is reported, so a record with
    // several faults names just the earliest.
    if (!positive(c.Max3DVelocity))
        return say("Max3DVelocity", -1, c.Max3DVelocity);
    if (!positive(c.Max3DAcceleration))
        return say("Max3DAcceleration", -1, c.Max3DAcceleration);
    if (!positive(c.JogAcceleration))
        return say("JogAcceleration", -1, c.JogAcceleration);
    if (!isRamp(c.PauseAccelerationInSecondsToDecelerateOneHundredPercent))
        return say("PauseAccelerationInSecondsToDecelerateOneHundredPercent", -1,
                   c.PauseAccelerationInSecondsToDecelerateOneHundredPercent);
    for (int i = 0; i < DROVO_AXIS_SLOTS; ++i) {
        // The four axes must move; the two spare slots may be 0.
        const bool used = i < 4;
        // Axes 0–3 need at least 1e-3, while a spare slot only needs to be finite and not
        // negative. For example, MaxVelocity[4] = 0 passes but MaxVelocity[2] = 0 is refused.
        if (used ? !positive(c.MaxVelocity[i]) : !isRamp(c.MaxVelocity[i]))
            return say("MaxVelocity", i, c.MaxVelocity[i]);
        if (used ? !positive(c.MaxAcceleration[i]) : !isRamp(c.MaxAcceleration[i]))
            return say("MaxAcceleration", i, c.MaxAcceleration[i]);
        // The magnitude is tested, so a negative StepsPerUnit (a reversed axis) is accepted. Spare
        // slots need only be finite.
        const double steps = std::abs(c.StepsPerUnit[i]);
        if (!std::isfinite(c.StepsPerUnit[i]) ||
            (used && (steps < FewestStepsPerUnit || steps > MostStepsPerUnit)))
            return say("StepsPerUnit", i, c.StepsPerUnit[i]);
        // Backlash of any sign or size passes as long as it is finite.
        if (!std::isfinite(c.MotionBacklash[i]))
            return say("MotionBacklash", i, c.MotionBacklash[i]);
    }
    if (c.NumberOfAxes != 3 && c.NumberOfAxes != 4)
        return say("NumberOfAxes", -1, c.NumberOfAxes);
    if (c.MinPwmInPercent < 0 || c.MinPwmInPercent > 100)
        return say("MinPwmInPercent", -1, c.MinPwmInPercent);
    if (c.MaxPwmInPercent < 0 || c.MaxPwmInPercent > 100)
        return say("MaxPwmInPercent", -1, c.MaxPwmInPercent);
    // An empty string is the only sign that the record is accepted.
    return {};
}

} // namespace

extern "C" {

void drovoApiVersion(TDrovoShortString *version) {
    guardedVoid("drovoApiVersion", [&] { toShortString(machine()->settings().versionText, version); });
}

int32_t drovoApiInitialize(TStatusStructure *status, TConfigurationStructure *configuration, char *buffer) {
    return guarded("drovoApiInitialize", [&]() -> int32_t {
        // Taken before the null check, so even a refused initialize leaves the machine built.
        auto m = machine();
        if (!status || !configuration) {
            copyToBuffer("drovoApiInitialize needs both the status and the configuration record", buffer);
            return 1;
        }
        {
            // Kept by pointer, not copied: the caller's records must outlive every later
            // drovoApiReadStatus.
            std::lock_guard lock(g_mutex);
            g_status = status;
            g_configuration = configuration;
        }
        // Success clears the buffer, so an old message is not left behind.
        copyToBuffer("", buffer);
        m->log().add("Library initialized");
        return 0;
    });
}

int32_t drovoApiConnect(void) {
    return guarded("drovoApiConnect", [&]() -> int32_t { return machine()->connect(); });
}

int32_t drovoApiDisconnect(void) {
    return guarded("drovoApiDisconnect", [&]() -> int32_t { return machine()->disconnect(); });
}

void drovoApiReadStatus(TDrovoShortString *result) {
    guardedVoid("drovoApiReadStatus", [&] {
        // The pointer is copied under the lock and the lock is released before machine() runs.
        // machine() locks g_mutex itself, and locking a std::mutex twice from one thread is
        // undefined behaviour.
        TStatusStructure *status = nullptr;
        {
            std::lock_guard lock(g_mutex);
            status = g_status;
        }
        if (!status) {
            toShortString("drovoApiInitialize has not been called", result);
            return;
        }
        machine()->fillStatus(*status);
        toShortString("", result);
    });
}

int32_t drovoApiSetConfiguration(const TConfigurationStructure *configuration) {
    return guarded("drovoApiSetConfiguration", [&]() -> int32_t {
        // A null record is refused without raising an error. A record with a problem raises
        // kErrorConfiguration and leaves the current configuration as it was.
        if (!configuration)
            return 1;
        if (const std::string problem = configurationProblem(*configuration); !problem.empty()) {
            machine()->raiseError(drovo::SimMachine::kErrorConfiguration, problem);
            return 1;
        }
        machine()->setConfiguration(*configuration);
        return 0;
    });
}

int32_t drovoApiReset(void) {
    return guarded("drovoApiReset", [&]() -> int32_t { return machine()->reset(); });
}

int32_t drovoApiDirectStartDeceleration(void) {
    return guarded("drovoApiDirectStartDeceleration",
                   [&]() -> int32_t { return machine()->startDeceleration(); });
}

int32_t drovoApiStartAccelerationMasked(double speed, const double axes[6], int32_t axesMask, int32_t mode) {
    return guarded("drovoApiStartAccelerationMasked", [&]() -> int32_t {
        // All six slots must be finite whatever the mask says.
        if (!std::isfinite(speed) || !allFinite(axes, DROVO_AXIS_SLOTS))
            return 1;
        // Bit i of axesMask selects axis i, and only selected axes among the first four are
        // checked against the travel bound. For example, mask 5 checks X and Z only.
        for (int i = 0; i < 4; ++i)
            if ((axesMask & (1 << i)) != 0 && std::abs(axes[i]) > double(DROVO_MOVE_MAX_COORDINATE)) {
                char text[160];
                std::snprintf(text, sizeof text,
                              "A move to %c %g was refused: it lies far beyond any machine's travel",
                              "XYZA"[i], axes[i]);
                machine()->raiseError(drovo::SimMachine::kErrorSoftLimit, text);
                return 1;
            }
        return machine()->startMove(speed, axes, axesMask, mode);
    });
}

int32_t drovoApiSetStopMode(const int32_t stopMasks[6], int32_t) {
    // The second argument is ignored. A null mask array returns -1, not the 1 that other refusals
    // give.
    return guarded("drovoApiSetStopMode",
                   [&]() -> int32_t { return stopMasks ? machine()->setStopMasks(stopMasks) : -1; });
}

int32_t drovoApiSetStopModeNone(void) {
    // Passing null to setStopMasks stands for no stop masks at all.
    return guarded("drovoApiSetStopModeNone", [&]() -> int32_t { return machine()->setStopMasks(nullptr); });
}

int32_t drovoApiSetProbePolarity(int32_t polarity) {
    return guarded("drovoApiSetProbePolarity",
                   [&]() -> int32_t { return machine()->setProbePolarity(polarity); });
}

int32_t drovoApiSetPosition(const double axes[6]) {
    return guarded("drovoApiSetPosition", [&]() -> int32_t {
        return allFinite(axes, DROVO_AXIS_SLOTS) ? machine()->setPosition(axes) : 1;
    });
}

int32_t drovoApiSetGCodeStartingPoint(const double axes[6]) {
    return guarded("drovoApiSetGCodeStartingPoint", [&]() -> int32_t {
        return allFinite(axes, DROVO_AXIS_SLOTS) ? machine()->setGCodeStartingPoint(axes) : 1;
    });
}

int32_t drovoApiAxesSetToZero(const double axes[6]) {
    return guarded("drovoApiAxesSetToZero", [&]() -> int32_t {
        return allFinite(axes, DROVO_AXIS_SLOTS) ? machine()->axesSetToZero(axes) : 1;
    });
}

int32_t drovoApiGetMachineTravel(double minimum[6], double maximum[6]) {
    return guarded("drovoApiGetMachineTravel", [&]() -> int32_t {
        if (minimum == nullptr || maximum == nullptr)
            return 1;
        return machine()->machineTravel(minimum, maximum);
    });
}

int32_t drovoApiSetDigitalOutputPins(int32_t mask, int32_t value) {
    return guarded("drovoApiSetDigitalOutputPins",
                   [&]() -> int32_t { return machine()->setOutputs(mask, value); });
}

int32_t drovoApiSetFeedRateOverride(int32_t percent) {
    return guarded("drovoApiSetFeedRateOverride", [&]() -> int32_t {
        // The bounds are inclusive; a value outside them is refused without raising an error.
        if (percent < DROVO_FEED_RATE_OVERRIDE_MIN || percent > DROVO_FEED_RATE_OVERRIDE_MAX)
            return 1;
        return machine()->setFeedRateOverride(percent);
    });
}

int32_t drovoApiMotionStreamStartLoad(const char *path) {
    return guarded("drovoApiMotionStreamStartLoad", [&]() -> int32_t {
        const std::string file = pathFrom(path);
        // An empty or over-long path raises kErrorLoad, so the operator sees why nothing loaded.
        if (file.empty()) {
            machine()->raiseError(
                drovo::SimMachine::kErrorLoad,
                "drovoApiMotionStreamStartLoad was given no file path, or one longer than 4095 bytes");
            return 1;
        }
        return machine()->startLoad(file);
    });
}

int32_t drovoApiMotionStreamStartRunLoadedProgram(int32_t) {
    return guarded("drovoApiMotionStreamStartRunLoadedProgram",
                   [&]() -> int32_t { return machine()->startRun(); });
}

int32_t drovoApiMotionStreamPause(double rampSeconds) {
    return guarded("drovoApiMotionStreamPause",
                   [&]() -> int32_t { return isRamp(rampSeconds) ? machine()->pauseRun(rampSeconds) : 1; });
}

int32_t drovoApiMotionStreamContinueFromPause(double rampSeconds) {
    return guarded("drovoApiMotionStreamContinueFromPause", [&]() -> int32_t {
        return isRamp(rampSeconds) ? machine()->continueFromPause(rampSeconds) : 1;
    });
}

int32_t drovoApiMotionStreamContinueFromToolChange(double rampSeconds) {
    return guarded("drovoApiMotionStreamContinueFromToolChange", [&]() -> int32_t {
        return isRamp(rampSeconds) ? machine()->continueFromToolChange(rampSeconds) : 1;
    });
}

// The fifth argument is ignored, and only the six named values are checked for finiteness.
int32_t drovoApiScanStart(double velocity, double limitX, double limitY, double limitZ, double, double stepX,
                          double stepY) {
    return guarded("drovoApiScanStart", [&]() -> int32_t {
        const double values[] = {velocity, limitX, limitY, limitZ, stepX, stepY};
        if (!allFinite(values, 6))
            return 1;
        return machine()->startScan(velocity, limitX, limitY, limitZ, stepX, stepY);
    });
}

int32_t drovoApiScanSaveToStlFile(const char *path) {
    return guarded("drovoApiScanSaveToStlFile", [&]() -> int32_t {
        const std::string file = pathFrom(path);
        // An unusable path returns 1 without raising an error, unlike
        // drovoApiMotionStreamStartLoad.
        return file.empty() ? 1 : machine()->saveScanStl(file);
    });
}

int32_t drovoApiScanSaveToScanDataFile(const char *path) {
    return guarded("drovoApiScanSaveToScanDataFile", [&]() -> int32_t {
        const std::string file = pathFrom(path);
        return file.empty() ? 1 : machine()->saveScanData(file);
    });
}

int32_t drovoApiLogGetCount(int32_t *count) {
    return guarded("drovoApiLogGetCount", [&]() -> int32_t {
        if (!count)
            return 1;
        *count = machine()->log().count();
        return 0;
    });
}

int32_t drovoApiLogGetEntry(int32_t index, char *buffer) {
    return guarded("drovoApiLogGetEntry", [&]() -> int32_t {
        if (!buffer)
            return 1;
        auto m = machine();
        // An out-of-range index clears the buffer as well as returning 1.
        if (index < 0 || index >= m->log().count()) {
            copyToBuffer("", buffer);
            return 1;
        }
        copyToBuffer(m->log().entry(index), buffer);
        return 0;
    });
}

// Unlike the drovoApi calls, this one goes through no guard. The length byte says how many
// characters to take, so the text needs no terminator.
int32_t drovoLogAdd(const TDrovoShortString *text) {
    if (!text)
        return 1;
    machine()->log().add(std::string(text->text, text->length));
    return 0;
}

void drovoSimReset(void) {
    // Built before the lock is taken, so constructing the new machine does not hold g_mutex.
    auto fresh = std::make_shared<drovo::SimMachine>(drovo::SimSettings::fromEnvironment());
    // Declared before the lock_guard, so it is destroyed after the guard and the old machine's
    // destructor runs unlocked. Callers still holding copies keep that machine until they drop
    // them.
    std::shared_ptr<drovo::SimMachine> old; // destroyed after the lock is released
    std::lock_guard lock(g_mutex);
    old = std::exchange(g_machine, fresh);
}

void drovoSimSetPlugged(int32_t plugged) {
    machine()->setPlugged(plugged != 0);
}

int32_t drovoSimOutputPins(void) {
    return machine()->outputPins();
}

void drovoSimDirectMotionExtremes(double low[4], double high[4]) {
    if (low == nullptr || high == nullptr)
        return;
    machine()->takeDirectMotionExtremes(low, high);
}

void drovoSimSetSurface(double top, double tiltX, double tiltY) {
    machine()->setSurface(top, tiltX, tiltY);
}

void drovoSimSetProbeTouched(int32_t touched) {
    machine()->setProbeTouched(touched != 0);
}

void drovoSimRefuseNextLoads(int32_t count) {
    // Negative counts are clamped to 0.
    machine()->refuseNextLoads(std::max(0, static_cast<int>(count)));
}

void drovoSimSetProbeAccessory(int32_t accessory) {
    using drovo::ProbeAccessory;
    // 1 selects the touch plate and 2 the scan probe; any other value means no accessory.
    machine()->setProbeAccessory(accessory == 1   ? ProbeAccessory::TouchPlate
                                 : accessory == 2 ? ProbeAccessory::ScanProbe
                                                  : ProbeAccessory::None);
}

double drovoSimPlannedDurationSeconds(void) {
    return machine()->plannedDurationSeconds();
}

// The simulated controller's clock; the e-stop benchmarks take both the click time and the
// handling time from it, so their difference is in controller milliseconds.
int64_t drovoSimClockMilliseconds(void) {
    return machine()->clockMilliseconds();
}

} // extern "C"
