#pragma once

// The one door to the controller library. Every call the program makes passes here, so the rule
// "send a failed call once more" lives in one place, each failure is logged with its operation,
// and nothing else in the program includes the library's functions. The door raises nothing of
// its own: most operations are judged by the next status read, and the callers decide.

#include "core/GlobalObjects.h"

#include "drovoApi.h"

#include <QString>

#include <array>
#include <cstdint>

class DrovoLink {
public:
    // Whether a failed call is sent a second time. Most are; a few (probing, the moves whose
    // outcome the wait after them judges) are sent once by design.
    enum class Retry { No, Once };
    // Whether the user interface runs for a moment between a failed call and its second try.
    enum class Pump { No, Yes };

    using StopMasks = std::array<int32_t, 6>;

    // ---- connection ----
    static QString version();
    static int32_t initialize(TStatusStructure *status, TConfigurationStructure *configuration);
    static int32_t connect();
    static int32_t disconnect();
    // Reads the status into the record given at initialize; 0 when read. `Retry::Once` reads
    // again after a short pump when the first read failed.
    static int32_t readStatus(Retry retry);
    static int32_t setConfiguration(const TConfigurationStructure &configuration);
    static int32_t reset();

    // ---- motion ----
    static int32_t startDeceleration(Retry retry);
    static int32_t startAccelerationMasked(double speed, const TGCodeAxes &axes, int32_t mask, int32_t mode,
                                           Retry retry);
    // The stop-mode calls report failure as -1, not as any non-zero code.
    static int32_t setStopModeNone(Retry retry, Pump pump = Pump::No);
    static int32_t setStopMode(const StopMasks &masks);
    static int32_t setProbePolarity(int32_t polarity);
    static int32_t setPosition(const TGCodeAxes &axes);
    static int32_t setGCodeStartingPoint(const TGCodeAxes &axes);
    static int32_t setDigitalOutputPins(int32_t mask, int32_t value);
    static int32_t setFeedRateOverride(int32_t percent);
    // The lowest and highest position of X, Y and Z, in the reported coordinates; 0 when read.
    static int32_t getMachineTravel(std::array<double, 3> &minimum, std::array<double, 3> &maximum);

    // ---- the job stream ----
    // A path the file system's encoding cannot fit in the library's buffer raises Exception.
    static int32_t motionStreamStartLoad(const QString &path);
    static int32_t motionStreamStartRun();
    static int32_t motionStreamPause(double rampSeconds);
    static int32_t motionStreamContinueFromPause(double rampSeconds);
    static int32_t motionStreamContinueFromToolChange(double rampSeconds);

    // ---- the scan ----
    // Where the scan's measurements count from; moves nothing.
    static int32_t axesSetToZero(const TGCodeAxes &axes);
    // mm/s and mm; the Z limit is the depth below the start (negative). Judged by the status
    // that follows, so it is sent once.
    static int32_t scanStart(double velocity, double limitX, double limitY, double limitZ, double stepX,
                             double stepY);
    // A path the file system's encoding cannot fit in the library's buffer raises Exception.
    static int32_t scanSaveToStlFile(const QString &path);
    static int32_t scanSaveToScanDataFile(const QString &path);

    // ---- the controller's log ----
    // Adds one entry; the caller cuts long texts into pieces that fit.
    static int32_t logAdd(const QString &piece);
    // How many entries the log holds; 0 when the library cannot say.
    static int32_t logCount();
    // Entry `index` (0 = oldest): its bytes up to the first zero, as the program's own text
    // encoding writes them; empty for an index the library does not have.
    static QString logEntry(int32_t index);
};
