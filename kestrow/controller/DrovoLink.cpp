/*
 * Wraps each controller library function in a static method that converts the arguments and passes
 * the call through send. send applies the retry rule, runs the event loop briefly between tries
 * where asked, and logs failures. Most calls count any non-zero result as failure, but the
 * stop-mode calls count only -1. readStatus judges its result by the answer text's length instead.
 * The log methods call the library directly, without retry.
 */
#include "controller/DrovoLink.h"

#include "controller/DrovoApiEntries.h"
#include "core/HandleEvents.h"

#include <QLoggingCategory>

#include <algorithm>

Q_LOGGING_CATEGORY(lcLink, "kestrow.controller.link")

namespace {

// How long handleEvents runs between a failed call and its second try when Pump::Yes is given.
constexpr int PumpMilliseconds = 3;
// The pause before a status read is tried again.
constexpr int StatusRetryPumpMilliseconds = 5;

// Sends `call`, and once more when it fails and the rule says so; logs each failure by name.
template <typename Call, typename Failed>
int32_t send(const char *operation, DrovoLink::Retry retry, DrovoLink::Pump pump, Failed failed, Call call) {
    // First try: when `failed` rejects the result, it is returned at once and nothing is logged.
    int32_t result = call();
    if (!failed(result))
        return result;
    // Every first failure is logged at debug level with the operation's name. The retry note
    // appears only when a second try follows.
    qCDebug(lcLink) << operation << "failed with code" << result
                    << (retry == DrovoLink::Retry::Once ? "- sending it once more" : "");
    // With Retry::No the first failing code is returned unchanged.
    if (retry == DrovoLink::Retry::No)
        return result;
    if (pump == DrovoLink::Pump::Yes)
        handleEvents(PumpMilliseconds);
    // The second try's result is returned whatever it is; only a second failure is logged, at info
    // level.
    result = call();
    if (failed(result))
        qCInfo(lcLink) << operation << "failed twice, last code" << result;
    return result;
}

// Retries once, treats any non-zero result as failure, and does not pump unless told to.
template <typename Call>
int32_t sendTwice(const char *operation, Call call, DrovoLink::Pump pump = DrovoLink::Pump::No) {
    return send(
        operation, DrovoLink::Retry::Once, pump, [](int32_t r) { return r != 0; }, call);
}

// Same failure test, but never retries and never pumps.
template <typename Call> int32_t sendOnce(const char *operation, Call call) {
    return send(
        operation, DrovoLink::Retry::No, DrovoLink::Pump::No, [](int32_t r) { return r != 0; }, call);
}

} // namespace

// The result is not checked; the record starts zeroed, so one the library leaves untouched reads
// as an empty string.
QString DrovoLink::version() {
    TDrovoShortString text{};
    drovoApiVersion(&text);
    return fromShortString(text);
}

int32_t DrovoLink::initialize(TStatusStructure *status, TConfigurationStructure *configuration) {
    // The library keeps both record addresses; the buffer is only for its answer now.
    std::array<char, DROVO_TEXT_BUFFER_SIZE> buffer{};
    return sendTwice("drovoApiInitialize",
                     [&] { return drovoApiInitialize(status, configuration, buffer.data()); });
}

int32_t DrovoLink::connect() {
    return sendTwice("drovoApiConnect", [] { return drovoApiConnect(); });
}

int32_t DrovoLink::disconnect() {
    return sendOnce("drovoApiDisconnect", [] { return drovoApiDisconnect(); });
}

int32_t DrovoLink::readStatus(Retry retry) {
    // The library clears the answer's text when the read succeeded; "-1" stands until then.
    TDrovoShortString result{};
    // The result is the record's length. A record the library leaves untouched gives 2 and one it
    // clears gives 0, so callers test for 0.
    result.length = 2;
    result.text[0] = '-';
    result.text[1] = '1';
    drovoApiReadStatus(&result);
    // The second read reuses the record as the first read left it. With Retry::No the first length
    // is returned.
    if (result.length != 0 && retry == Retry::Once) {
        qCDebug(lcLink) << "drovoApiReadStatus failed - reading once more";
        handleEvents(StatusRetryPumpMilliseconds);
        drovoApiReadStatus(&result);
    }
    return result.length;
}

int32_t DrovoLink::setConfiguration(const TConfigurationStructure &configuration) {
    return sendTwice("drovoApiSetConfiguration", [&] { return drovoApiSetConfiguration(&configuration); });
}

int32_t DrovoLink::reset() {
    return sendTwice("drovoApiReset", [] { return drovoApiReset(); });
}

int32_t DrovoLink::startDeceleration(Retry retry) {
    return send(
        "drovoApiDirectStartDeceleration", retry, Pump::No, [](int32_t r) { return r != 0; },
        [] { return drovoApiDirectStartDeceleration(); });
}

int32_t DrovoLink::startAccelerationMasked(double speed, const TGCodeAxes &axes, int32_t mask, int32_t mode,
                                           Retry retry) {
    return send(
        "drovoApiStartAccelerationMasked", retry, Pump::No, [](int32_t r) { return r != 0; },
        [&] { return drovoApiStartAccelerationMasked(speed, axes.data(), mask, mode); });
}

// A failure here is only -1, so any other code is passed back without a second try.
int32_t DrovoLink::setStopModeNone(Retry retry, Pump pump) {
    return send(
        "drovoApiSetStopModeNone", retry, pump, [](int32_t r) { return r == -1; },
        [] { return drovoApiSetStopModeNone(); });
}

// Always retried once, with a pump between the tries, and counted as failed only on -1. The six
// masks are passed by pointer.
int32_t DrovoLink::setStopMode(const StopMasks &masks) {
    return send(
        "drovoApiSetStopMode", Retry::Once, Pump::Yes, [](int32_t r) { return r == -1; },
        [&] { return drovoApiSetStopMode(masks.data(), 0); });
}

int32_t DrovoLink::setProbePolarity(int32_t polarity) {
    return sendOnce("drovoApiSetProbePolarity", [polarity] { return drovoApiSetProbePolarity(polarity); });
}

int32_t DrovoLink::setPosition(const TGCodeAxes &axes) {
    return sendTwice("drovoApiSetPosition", [&] { return drovoApiSetPosition(axes.data()); });
}

int32_t DrovoLink::setGCodeStartingPoint(const TGCodeAxes &axes) {
    return sendTwice(
        "drovoApiSetGCodeStartingPoint", [&] { return drovoApiSetGCodeStartingPoint(axes.data()); },
        Pump::Yes);
}

int32_t DrovoLink::setDigitalOutputPins(int32_t mask, int32_t value) {
    return sendTwice("drovoApiSetDigitalOutputPins",
                     [=] { return drovoApiSetDigitalOutputPins(mask, value); });
}

int32_t DrovoLink::getMachineTravel(std::array<double, 3> &minimum, std::array<double, 3> &maximum) {
    // The library fills six values per side; only the first three (X, Y, Z) are copied out.
    std::array<double, 6> low{}, high{};
    const int32_t result = sendTwice("drovoApiGetMachineTravel",
                                     [&] { return drovoApiGetMachineTravel(low.data(), high.data()); });
    // On failure the caller's arrays are left exactly as they were.
    if (result == 0)
        for (std::size_t i = 0; i < 3; ++i) {
            minimum[i] = low[i];
            maximum[i] = high[i];
        }
    return result;
}

int32_t DrovoLink::setFeedRateOverride(int32_t percent) {
    return sendTwice("drovoApiSetFeedRateOverride",
                     [percent] { return drovoApiSetFeedRateOverride(percent); });
}

int32_t DrovoLink::motionStreamStartLoad(const QString &path) {
    DrovoPathBuffer buffer;
    // Throws before any library call when the encoded path does not fit, so the library never sees
    // a cut path.
    StringToStringStructure(path, buffer);
    return sendOnce("drovoApiMotionStreamStartLoad",
                    [&] { return drovoApiMotionStreamStartLoad(buffer.data()); });
}

int32_t DrovoLink::axesSetToZero(const TGCodeAxes &axes) {
    return sendTwice("drovoApiAxesSetToZero", [&] { return drovoApiAxesSetToZero(axes.data()); });
}

int32_t DrovoLink::scanStart(double velocity, double limitX, double limitY, double limitZ, double stepX,
                             double stepY) {
    // 0.0 is passed fixed between the Z limit and the X step. Because the call is sent once, a
    // failure shows only in the returned code and the status that follows.
    return sendOnce("drovoApiScanStart",
                    [=] { return drovoApiScanStart(velocity, limitX, limitY, limitZ, 0.0, stepX, stepY); });
}

int32_t DrovoLink::scanSaveToStlFile(const QString &path) {
    DrovoPathBuffer buffer;
    StringToStringStructure(path, buffer);
    return sendTwice("drovoApiScanSaveToStlFile", [&] { return drovoApiScanSaveToStlFile(buffer.data()); });
}

int32_t DrovoLink::scanSaveToScanDataFile(const QString &path) {
    DrovoPathBuffer buffer;
    StringToStringStructure(path, buffer);
    return sendTwice("drovoApiScanSaveToScanDataFile",
                     [&] { return drovoApiScanSaveToScanDataFile(buffer.data()); });
}

int32_t DrovoLink::motionStreamStartRun() {
    return sendOnce("drovoApiMotionStreamStartRunLoadedProgram",
                    [] { return drovoApiMotionStreamStartRunLoadedProgram(0); });
}

int32_t DrovoLink::motionStreamPause(double rampSeconds) {
    return sendOnce("drovoApiMotionStreamPause", [=] { return drovoApiMotionStreamPause(rampSeconds); });
}

int32_t DrovoLink::motionStreamContinueFromPause(double rampSeconds) {
    return sendOnce("drovoApiMotionStreamContinueFromPause",
                    [=] { return drovoApiMotionStreamContinueFromPause(rampSeconds); });
}

int32_t DrovoLink::motionStreamContinueFromToolChange(double rampSeconds) {
    return sendOnce("drovoApiMotionStreamContinueFromToolChange",
                    [=] { return drovoApiMotionStreamContinueFromToolChange(rampSeconds); });
}

int32_t DrovoLink::logAdd(const QString &piece) {
    const TDrovoShortString entry = toShortString(piece);
    // Sent once, with no failure check or logging; the library's code is returned as it is.
    return drovoLogAdd(&entry);
}

int32_t DrovoLink::logCount() {
    int32_t count = 0;
    // A failed query and a negative count both come back as 0, so callers can loop from 0 to the
    // count without checking.
    if (drovoApiLogGetCount(&count) != 0)
        return 0;
    return std::max<int32_t>(count, 0);
}

QString DrovoLink::logEntry(int32_t index) {
    std::array<char, DROVO_TEXT_BUFFER_SIZE> buffer{};
    // A failed read gives an empty string, the same as an index the library does not have.
    if (drovoApiLogGetEntry(index, buffer.data()) != 0)
        return {};
    // Forcing the last byte to zero keeps fromUtf8 inside the buffer even when the library filled
    // every byte.
    buffer.back() = '\0';
    // The program adds its entries as UTF-8 (PodLog), the library writes plain ASCII.
    return QString::fromUtf8(buffer.data());
}
