/*
 * Holds the simulated board's link and the one fault it reports. connect succeeds only while
 * plugged and with the installed firmware at least the required version. A lost link records a
 * fault only when it interrupts work, and fillStatus copies identity, link state and fault into
 * the status record. Connect, disconnect and loss log only when the link state changes, and the
 * firmware complaint is logged once for the object's life.
 */
#include "SimConnection.h"

#include "MachineLog.h"
#include "SimSettings.h"

#include <algorithm>
#include <cstring>

namespace drovo {

SimConnection::SimConnection(const SimSettings &settings, MachineLog &log)
    : m_settings(settings)
    , m_log(log)
    , m_plugged(settings.plugged) {}

int SimConnection::connect() {
    if (!m_plugged)
        return 1;
    // A board whose firmware is older than the library needs stays in its loader: it reports
    // its identity and the version it needs, but it does not take the connection.
    if (m_settings.firmwareInstalled < m_settings.firmwareRequired) {
        if (!m_toldFirmwareTooOld)
            m_log.add("Firmware " + std::to_string(m_settings.firmwareInstalled) +
                      " is older than the required " + std::to_string(m_settings.firmwareRequired));
        m_toldFirmwareTooOld = true;
        m_connected = false;
        // Failure is 1, as for every call; FirmwareIsUpdateRequired and the versions say why.
        return 1;
    }
    if (!m_connected)
        m_log.add("Connected to controller " + std::to_string(m_settings.serialNumber) + ", model " +
                  std::to_string(m_settings.modelNumber));
    m_connected = true;
    return 0;
}

int SimConnection::disconnect() {
    if (m_connected)
        m_log.add("Disconnected");
    m_connected = false;
    return 0;
}

// The link drops even if it was already down. The error is set only for Working, so losing an idle
// link leaves any earlier error in place.
void SimConnection::loseConnection(Activity activity) {
    if (m_connected)
        m_log.add("USB connection lost");
    if (activity == Activity::Working) {
        m_errorNumber = kErrorConnectionLost;
        m_errorMessage = "The connection was lost while the machine was working";
    }
    m_connected = false;
}

std::optional<double> SimConnection::pendingUnplugMs(double simNowMs) const {
    // An unplug is pending while plugged, configured with a positive time and not yet reached:
    // with unplugAfterMs 5000 it gives 5000 at 4999 ms and nothing from 5000 on.
    if (m_plugged && m_settings.unplugAfterMs > 0 && simNowMs < m_settings.unplugAfterMs)
        return m_settings.unplugAfterMs;
    return std::nullopt;
}

void SimConnection::raiseError(int number, const std::string &message) {
    m_errorNumber = number;
    m_errorMessage = message;
    m_log.add("Error " + std::to_string(number) + ": " + message);
}

void SimConnection::clearError() {
    m_errorNumber = 0;
    m_errorMessage.clear();
}

void SimConnection::fillStatus(TStatusStructure &s) const {
    s.ErrorNumber = m_errorNumber;
    s.IsConnected = m_connected ? 1 : 0;
    s.ModelNumber = m_settings.modelNumber;
    s.HardwareSerialNumber = m_settings.serialNumber;
    s.FirmwareVersionInstalled = m_settings.firmwareInstalled;
    s.FirmwareVersionMinimumRequired = m_settings.firmwareRequired;
    s.FirmwareIsUpdateRequired = m_settings.firmwareInstalled < m_settings.firmwareRequired ? 1 : 0;
    // The message is cut to leave room for the terminator: a message longer than the buffer loses
    // its tail, and an empty one writes just the terminator.
    const size_t n = std::min<size_t>(m_errorMessage.size(), DROVO_TEXT_BUFFER_SIZE - 1);
    std::memcpy(s.ErrorMessage, m_errorMessage.data(), n);
    s.ErrorMessage[n] = '\0';
}

} // namespace drovo
