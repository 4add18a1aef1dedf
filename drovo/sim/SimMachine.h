#pragma once

#include "MachineLog.h"
#include "SimSettings.h"

#include "drovoApi.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace drovo {

// The simulated controller board: identity, connection and the machine clock.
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
    int64_t clockMilliseconds() const;

private:
    using Clock = std::chrono::steady_clock;
    double simMillisecondsAt(Clock::time_point t) const;

    SimSettings m_settings;
    MachineLog m_log;
    Clock::time_point m_startedAt = Clock::now();

    mutable std::mutex m_mutex;
    bool m_plugged = true;
    bool m_connected = false;
    TConfigurationStructure m_configuration{};
};

} // namespace drovo
