#pragma once

#include "drovoApi.h"

#include <optional>
#include <string>

namespace drovo {

class MachineLog;
struct SimSettings;

// The USB link to the board and the one fault the board reports: whether the cable is plugged
// and the program connected, when an injected unplug falls due, and the error number and
// message the status record carries, together with the board's identity.
class SimConnection {
public:
    static constexpr int kErrorLoad = 2;
    static constexpr int kErrorSoftLimit = 3;
    static constexpr int kErrorScanNoSurface = 5;
    static constexpr int kErrorConnectionLost = 7;

    // Losing the link is a fault only when it interrupts work.
    enum class Activity { Idle, Working };

    SimConnection(const SimSettings &settings, MachineLog &log);

    bool isConnected() const { return m_connected; }
    int connect();
    int disconnect();
    void setPlugged(bool plugged) { m_plugged = plugged; }
    void loseConnection(Activity activity);
    // The moment of an injected unplug still to come, in simulated milliseconds.
    std::optional<double> pendingUnplugMs(double simNowMs) const;

    void raiseError(int number, const std::string &message);
    void clearError();

    void fillStatus(TStatusStructure &status) const;

private:
    const SimSettings &m_settings;
    MachineLog &m_log;
    bool m_plugged;
    bool m_connected = false;
    bool m_toldFirmwareTooOld = false;
    int m_errorNumber = 0;
    std::string m_errorMessage;
};

} // namespace drovo
