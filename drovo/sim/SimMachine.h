#pragma once

#include "CompiledProgram.h"
#include "CompilerProcess.h"
#include "MachineLog.h"
#include "MotionPlanner.h"
#include "ScanWriter.h"
#include "SimSettings.h"
#include "StreamRun.h"
#include "Trapezoid.h"
#include "Workpiece.h"

#include "drovoApi.h"

#include <array>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace drovo {

// The simulated controller board. A thread of its own advances the machine in simulated time
// (real time times the time scale) in ticks of 2 ms of real time while anything moves, and
// sleeps on a condition variable while nothing does. Every call from the program first brings
// the machine up to the present moment, so the status it reads is always consistent.
//
// Coordinates: the machine keeps its physical position (the workpiece, table and soft limits
// live there); the program sees the reported position, which drovoApiSetPosition renames.
class SimMachine {
public:
    explicit SimMachine(SimSettings settings);
    ~SimMachine();
    SimMachine(const SimMachine &) = delete;
    SimMachine &operator=(const SimMachine &) = delete;

    const SimSettings &settings() const { return m_settings; }
    MachineLog &log() { return m_log; }

    int connect();
    int disconnect();
    void setPlugged(bool plugged);
    void setConfiguration(const TConfigurationStructure &configuration);
    void fillStatus(TStatusStructure &status);

    int reset();
    int startDeceleration();
    int startMove(double speed, const double axes[6], int mask, int mode);
    int setStopMasks(const int32_t masks[6]);
    int setProbePolarity(int polarity);
    int setPosition(const double axes[6]);
    int setGCodeStartingPoint(const double axes[6]);
    int axesSetToZero(const double axes[6]);
    int setOutputs(int mask, int value);
    int setFeedRateOverride(int percent);

    int startLoad(const std::string &path);
    int startRun();
    int pauseRun(double rampSeconds);
    int continueFromPause(double rampSeconds);
    int continueFromToolChange(double rampSeconds);

    int startScan(double velocity, double limitX, double limitY, double limitZ, double stepX, double stepY);
    int saveScanStl(const std::string &path);
    int saveScanData(const std::string &path);

    int outputPins();
    int64_t clockMilliseconds() const;
    void setSurface(double top, double tiltX, double tiltY);
    double plannedDurationSeconds();
    void setProbeTouched(bool touched);
    void setProbeAccessory(ProbeAccessory accessory);

    static constexpr int kErrorLoad = 2;
    static constexpr int kErrorSoftLimit = 3;
    static constexpr int kErrorScanNoSurface = 5;
    static constexpr int kErrorConnectionLost = 7;

private:
    using Clock = std::chrono::steady_clock;
    using Axes = std::array<double, 4>;

    struct DirectMotion {
        Axes from{};     // physical
        Axes unit{};     // direction
        Trapezoid profile;
        double tau = 0;  // seconds into the profile
        int mode = 0;
        int mask = 0;
        bool endsAtLimit = false;
        bool armed = false; // the tip was clear of contact at some point of this move
    };

    enum class ScanPhase { Next, Travel, Plunge, Retract };
    struct ScanRun {
        double velocity = 0, limitZ = 0, stepX = 0, stepY = 0;
        Axes start{}; // physical
        int columns = 0, rows = 0, column = 0, row = 0;
        ScanPhase phase = ScanPhase::Next;
    };

    void threadMain();
    void notify() { m_wake.notify_all(); }
    double simMillisecondsAt(Clock::time_point t) const;
    Clock::time_point realTimeOf(double simMs) const;
    bool isActive() const;

    void advanceTo(double simMs);
    void advance(double seconds);
    // Returns the part of `seconds` left over after the motion ended.
    double advanceDirect(double seconds);
    void advanceJob(double seconds);
    void advanceScan();
    void pollLoad();
    void loseConnection();

    bool contactSignal(const Axes &physical) const;
    bool stopsOnContact(const DirectMotion &m) const;
    void beginDirect(const Axes &targetPhysical, double speed, double acceleration, int mode, int mask);
    Axes reported() const;
    Axes physicalFromReported(const Axes &r) const;
    MotionLimits limits() const;
    double moveAcceleration() const;
    double jogAcceleration() const;
    void raiseError(int number, const std::string &message);
    std::string compilerPath() const;

    SimSettings m_settings;
    MachineLog m_log;
    Workpiece m_workpiece;
    const Clock::time_point m_startedAt = Clock::now();

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopping = false;
    double m_simNowMs = 0;

    bool m_plugged = true;
    bool m_connected = false;
    TConfigurationStructure m_configuration{};

    Axes m_physical{};
    Axes m_offset{}; // reported = physical + offset
    Axes m_scanOrigin{};
    Axes m_programOrigin{};
    int m_outputs = 0;
    int m_feedOverride = 100;
    std::array<int32_t, 6> m_stopMasks{};
    int m_polarity = 0;
    ProbeAccessory m_accessory = ProbeAccessory::TouchPlate;
    bool m_touchedByHand = false;
    Axes m_probePosition{};
    int m_errorNumber = 0;
    std::string m_errorMessage;

    std::optional<DirectMotion> m_direct;

    std::unique_ptr<CompilerProcess> m_compiler;
    double m_loadStartedMs = 0;
    int m_loadTimeMs = 0;
    bool m_loadInProgress = false;
    std::shared_ptr<const CompiledProgram> m_program;
    int m_jobDuration = 0;
    int m_streamLine = 0;
    int m_toolNumber = 0;
    bool m_refuseNextLoad = false;
    std::optional<StreamRun> m_job;
    Axes m_runOrigin{};

    std::optional<ScanRun> m_scan;
    std::vector<ScanPoint> m_scanPoints;
    int m_scanColumns = 0, m_scanRows = 0;
    bool m_scanComplete = false;

    std::thread m_thread; // last: starts after everything it reads is built
};

} // namespace drovo
