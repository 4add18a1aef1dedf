// The C entry points: each call forwards to the one simulated machine of this process.
#include "drovoApi.h"

#include "SimMachine.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <utility>

namespace {

std::mutex g_mutex;
std::shared_ptr<drovo::SimMachine> g_machine;
TStatusStructure *g_status = nullptr;
TConfigurationStructure *g_configuration = nullptr;

std::shared_ptr<drovo::SimMachine> machine() {
    std::lock_guard lock(g_mutex);
    if (!g_machine)
        g_machine = std::make_shared<drovo::SimMachine>(drovo::SimSettings::fromEnvironment());
    return g_machine;
}

void toShortString(const std::string &text, TDrovoShortString *out) {
    if (!out)
        return;
    const size_t n = std::min<size_t>(text.size(), DROVO_SHORT_TEXT_MAX);
    out->length = uint8_t(n);
    std::memcpy(out->text, text.data(), n);
}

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
    return std::string(path, strnlen(path, DROVO_TEXT_BUFFER_SIZE));
}

} // namespace

extern "C" {

void drovoApiVersion(TDrovoShortString *version) {
    toShortString(machine()->settings().versionText, version);
}

int32_t drovoApiInitialize(TStatusStructure *status, TConfigurationStructure *configuration, char *buffer) {
    auto m = machine();
    if (!status || !configuration) {
        copyToBuffer("drovoApiInitialize needs both the status and the configuration record", buffer);
        return 1;
    }
    {
        std::lock_guard lock(g_mutex);
        g_status = status;
        g_configuration = configuration;
    }
    copyToBuffer("", buffer);
    m->log().add("Library initialized");
    return 0;
}

int32_t drovoApiConnect(void) {
    return machine()->connect();
}

int32_t drovoApiDisconnect(void) {
    return machine()->disconnect();
}

void drovoApiReadStatus(TDrovoShortString *result) {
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
}

int32_t drovoApiSetConfiguration(const TConfigurationStructure *configuration) {
    if (!configuration)
        return 1;
    machine()->setConfiguration(*configuration);
    return 0;
}

int32_t drovoApiReset(void) {
    return machine()->reset();
}

int32_t drovoApiDirectStartDeceleration(void) {
    return machine()->startDeceleration();
}

int32_t drovoApiStartAccelerationMasked(double speed, const double axes[6], int32_t axesMask, int32_t mode) {
    return machine()->startMove(speed, axes, axesMask, mode);
}

int32_t drovoApiSetStopMode(const int32_t stopMasks[6], int32_t) {
    return stopMasks ? machine()->setStopMasks(stopMasks) : -1;
}

int32_t drovoApiSetStopModeNone(void) {
    return machine()->setStopMasks(nullptr);
}

int32_t drovoApiSetProbePolarity(int32_t polarity) {
    return machine()->setProbePolarity(polarity);
}

int32_t drovoApiSetPosition(const double axes[6]) {
    return machine()->setPosition(axes);
}

int32_t drovoApiSetGCodeStartingPoint(const double axes[6]) {
    return machine()->setGCodeStartingPoint(axes);
}

int32_t drovoApiAxesSetToZero(const double axes[6]) {
    return machine()->axesSetToZero(axes);
}

int32_t drovoApiSetDigitalOutputPins(int32_t mask, int32_t value) {
    return machine()->setOutputs(mask, value);
}

int32_t drovoApiSetFeedRateOverride(int32_t percent) {
    return machine()->setFeedRateOverride(percent);
}

int32_t drovoApiMotionStreamStartLoad(const char *path) {
    const std::string file = pathFrom(path);
    return file.empty() ? 1 : machine()->startLoad(file);
}

int32_t drovoApiMotionStreamStartRunLoadedProgram(int32_t) {
    return machine()->startRun();
}

int32_t drovoApiMotionStreamPause(double rampSeconds) {
    return machine()->pauseRun(rampSeconds);
}

int32_t drovoApiMotionStreamContinueFromPause(double rampSeconds) {
    return machine()->continueFromPause(rampSeconds);
}

int32_t drovoApiMotionStreamContinueFromToolChange(double rampSeconds) {
    return machine()->continueFromToolChange(rampSeconds);
}

int32_t drovoApiScanStart(double velocity, double limitX, double limitY, double limitZ, double, double stepX,
                          double stepY) {
    return machine()->startScan(velocity, limitX, limitY, limitZ, stepX, stepY);
}

int32_t drovoApiScanSaveToStlFile(const char *path) {
    const std::string file = pathFrom(path);
    return file.empty() ? 1 : machine()->saveScanStl(file);
}

int32_t drovoApiScanSaveToScanDataFile(const char *path) {
    const std::string file = pathFrom(path);
    return file.empty() ? 1 : machine()->saveScanData(file);
}

int32_t drovoApiLogGetCount(int32_t *count) {
    if (!count)
        return 1;
    *count = machine()->log().count();
    return 0;
}

int32_t drovoApiLogGetEntry(int32_t index, char *buffer) {
    auto m = machine();
    if (index < 0 || index >= m->log().count()) {
        copyToBuffer("", buffer);
        return 1;
    }
    copyToBuffer(m->log().entry(index), buffer);
    return 0;
}

int32_t drovoLogAdd(const TDrovoShortString *text) {
    if (!text)
        return 1;
    machine()->log().add(std::string(text->text, text->length));
    return 0;
}

void drovoSimReset(void) {
    auto fresh = std::make_shared<drovo::SimMachine>(drovo::SimSettings::fromEnvironment());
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

void drovoSimSetSurface(double top, double tiltX, double tiltY) {
    machine()->setSurface(top, tiltX, tiltY);
}

void drovoSimSetProbeTouched(int32_t touched) {
    machine()->setProbeTouched(touched != 0);
}

void drovoSimSetProbeAccessory(int32_t accessory) {
    using drovo::ProbeAccessory;
    machine()->setProbeAccessory(accessory == 1   ? ProbeAccessory::TouchPlate
                                 : accessory == 2 ? ProbeAccessory::ScanProbe
                                                  : ProbeAccessory::None);
}

double drovoSimPlannedDurationSeconds(void) {
    return machine()->plannedDurationSeconds();
}

int64_t drovoSimClockMilliseconds(void) {
    return machine()->clockMilliseconds();
}

} // extern "C"
