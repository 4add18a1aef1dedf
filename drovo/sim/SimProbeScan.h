#pragma once

#include "ContactSensor.h"
#include "ScanWriter.h"
#include "SimSettings.h"
#include "Workpiece.h"

#include "drovoApi.h"

#include <optional>
#include <string>
#include <vector>

namespace drovo {

class MachineLog;
class SimConnection;
class SimMotion;

// The probe input and the raster scan that relies on it: what is fitted to the input and when
// it signals contact with the virtual workpiece, the probe polarity, where the last contact
// came, and the scan that chains direct moves over a grid and writes what it measured.
class SimProbeScan final : public ContactSensor {
public:
    SimProbeScan(const SimSettings &settings, MachineLog &log, SimConnection &connection);

    bool isFitted() const override { return m_accessory != ProbeAccessory::None; }
    bool touches(const Axes &physical) const override;
    bool haltsEveryMove() const override { return m_polarity == 1 || m_scan.has_value(); }
    void recordContact(const Axes &reported) override { m_probePosition = reported; }

    void setProbeTouched(bool touched) { m_touchedByHand = touched; }
    void setProbeAccessory(ProbeAccessory accessory);
    int setProbePolarity(int polarity);
    // Only the polarity the program set: the accessory and the workpiece stay.
    void resetPolarity() { m_polarity = 0; }
    void setSurface(double top, double tiltX, double tiltY) { m_workpiece.setSurface(top, tiltX, tiltY); }

    // The location the scan's measurements count from; positions are unchanged.
    void setScanOrigin(const double axes[6]);
    bool isScanning() const { return m_scan.has_value(); }
    int startScan(const Axes &physical, double velocity, double limitX, double limitY, double limitZ,
                  double stepX, double stepY);
    void advanceScan(SimMotion &motion);
    void stopScan();
    // The scan ends without a word of its own; whoever ended it says why.
    void abandonScan() { m_scan.reset(); }
    int saveScanStl(const std::string &path);
    int saveScanData(const std::string &path);

    void fillStatus(TStatusStructure &status, const Axes &physical) const;

private:
    enum class ScanPhase { Next, Travel, Plunge, Retract };
    struct ScanRun {
        double velocity = 0, limitZ = 0, stepX = 0, stepY = 0;
        Axes start{}; // physical
        int columns = 0, rows = 0, column = 0, row = 0;
        ScanPhase phase = ScanPhase::Next;
    };

    const SimSettings &m_settings;
    MachineLog &m_log;
    SimConnection &m_connection;
    Workpiece m_workpiece;

    ProbeAccessory m_accessory;
    int m_polarity = 0;
    bool m_touchedByHand = false;
    Axes m_probePosition{};

    Axes m_scanOrigin{};
    std::optional<ScanRun> m_scan;
    std::vector<ScanPoint> m_scanPoints;
    int m_scanColumns = 0, m_scanRows = 0;
    bool m_scanComplete = false;
};

} // namespace drovo
