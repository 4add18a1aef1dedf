#pragma once

#include "MachineLog.h"
#include "SimConnection.h"
#include "SimJobStream.h"
#include "SimMotion.h"
#include "SimProbeScan.h"
#include "SimSettings.h"

#include "drovoApi.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

namespace drovo {

// The simulated controller board, as the C interface sees it. A thread of its own advances the
// machine in simulated time (real time times the time scale) in ticks of 2 ms of real time while
// anything moves, and sleeps on a condition variable while nothing does. Every call from the
// program first brings the machine up to the present moment, so the status it reads is always
// consistent.
//
// One mutex guards the whole machine; the parts it is made of (connection, motion, job stream,
// probe and scan) work only under it, so they take no locks of their own.
class SimMachine {
public:
    explicit SimMachine(SimSettings settings);
    ~SimMachine();
    SimMachine(const SimMachine &) = delete;
    SimMachine &operator=(const SimMachine &) = delete;

    const SimSettings &settings() const { return m_settings; }
    MachineLog &log() { return m_log; }

    // Reports a refused request through the status record (ErrorNumber and ErrorMessage).
    void raiseError(int number, const std::string &message);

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
    int machineTravel(double minimum[6], double maximum[6]);
    // The lowest and highest reported coordinates direct motion (moves and jogs, not the job
    // stream) reached since the last call; the record then starts again from where the machine is.
    void takeDirectMotionExtremes(double low[4], double high[4]);
    int64_t clockMilliseconds() const;
    void setSurface(double top, double tiltX, double tiltY);
    double plannedDurationSeconds();
    void setProbeTouched(bool touched);
    void refuseNextLoads(int count);
    void setProbeAccessory(ProbeAccessory accessory);

    static constexpr int kErrorLoad = SimConnection::kErrorLoad;
    static constexpr int kErrorSoftLimit = SimConnection::kErrorSoftLimit;
    static constexpr int kErrorScanNoSurface = SimConnection::kErrorScanNoSurface;
    static constexpr int kErrorConnectionLost = SimConnection::kErrorConnectionLost;
    static constexpr int kErrorConfiguration = 8;

private:
    using Clock = std::chrono::steady_clock;

    void threadMain();
    void notify() { m_wake.notify_all(); }
    double simMillisecondsAt(Clock::time_point t) const;
    Clock::time_point realTimeOf(double simMs) const;
    void catchUp() { advanceTo(simMillisecondsAt(Clock::now())); }
    bool isActive() const;
    bool isWorking() const;

    void advanceTo(double simMs);
    void advance(double seconds);
    void loseConnection();
    void switchRouter(bool on);

    SimSettings m_settings;
    MachineLog m_log;
    const Clock::time_point m_startedAt = Clock::now();

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopping = false;
    double m_simNowMs = 0;

    // The probe comes before the motion: the motion asks it about contact.
    SimConnection m_connection;
    SimProbeScan m_probeScan;
    SimMotion m_motion;
    SimJobStream m_jobStream;
    int m_outputs = 0;
    void noteDirectPosition();
    SimMotion::Axes m_directLow{};
    SimMotion::Axes m_directHigh{};
    bool m_directNoted = false;

    std::thread m_thread; // last: starts after everything it reads is built
};

} // namespace drovo
