#include "SimMachine.h"

#include <cstring>

namespace drovo {

SimMachine::SimMachine(SimSettings settings)
    : m_settings(std::move(settings))
    , m_plugged(m_settings.plugged)
{
}

SimMachine::~SimMachine() = default;

double SimMachine::simMillisecondsAt(Clock::time_point t) const
{
    return std::chrono::duration<double, std::milli>(t - m_startedAt).count() * m_settings.timeScale;
}

int64_t SimMachine::clockMilliseconds() const
{
    return int64_t(simMillisecondsAt(Clock::now()));
}

int SimMachine::connect()
{
    std::lock_guard lock(m_mutex);
    if (!m_plugged)
        return 1;
    if (!m_connected)
        m_log.add("Connected to controller " + std::to_string(m_settings.serialNumber));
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
    std::lock_guard lock(m_mutex);
    m_plugged = plugged;
    if (!plugged)
        m_connected = false;
}

void SimMachine::setConfiguration(const TConfigurationStructure &configuration)
{
    std::lock_guard lock(m_mutex);
    m_configuration = configuration;
    m_log.add("Configuration received");
}

void SimMachine::fillStatus(TStatusStructure &status)
{
    std::lock_guard lock(m_mutex);
    std::memset(&status, 0, sizeof status);
    status.IsConnected = m_connected ? 1 : 0;
    status.ModelNumber = m_settings.modelNumber;
    status.HardwareSerialNumber = m_settings.serialNumber;
    status.FirmwareVersionInstalled = m_settings.firmwareInstalled;
    status.FirmwareVersionMinimumRequired = m_settings.firmwareRequired;
    status.FirmwareIsUpdateRequired = m_settings.firmwareInstalled < m_settings.firmwareRequired ? 1 : 0;
    status.TimeInMilliseconds = int32_t(int64_t(simMillisecondsAt(Clock::now())));
    status.MotionStreamIsSdCardPresent = m_settings.sdCardPresent ? 1 : 0;
    status.MotionStreamIsNotBusy = 1;
    status.FeedRateOverride = 100;
}

} // namespace drovo
