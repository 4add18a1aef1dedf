/*
 * Simulates the probe input and a raster surface scan over a virtual workpiece. Contact needs a
 * fitted accessory plus either the hand-touch flag or the workpiece geometry, and fillStatus turns
 * it into the pin levels that accessory would show. startScan checks and sizes the grid.
 * advanceScan then runs a next, travel, plunge, retract cycle of SimMotion moves and stores each
 * contact point relative to the scan origin. Only a scan that passes its last row is marked
 * complete, and both save methods refuse anything else.
 */
#include "SimProbeScan.h"

#include "drovoApi.h"

#include "MachineLog.h"
#include "SimConnection.h"
#include "SimMotion.h"

#include <cmath>
#include <cstdio>

namespace drovo {

SimProbeScan::SimProbeScan(const SimSettings &settings, MachineLog &log, SimConnection &connection)
    : m_settings(settings)
    , m_log(log)
    , m_connection(connection)
    , m_workpiece(settings)
    , m_accessory(settings.probe) {}

// ---- Probe ---------------------------------------------------------------------------------------

bool SimProbeScan::touches(const Axes &p) const {
    // With nothing fitted, no contact is ever reported, even when the hand flag is set or the tip
    // is inside the workpiece.
    return m_accessory != ProbeAccessory::None && (m_touchedByHand || m_workpiece.touches(p[0], p[1], p[2]));
}

void SimProbeScan::setProbeAccessory(ProbeAccessory accessory) {
    m_accessory = accessory;
    // The plate lies between bit and material only while it is the fitted accessory.
    m_workpiece.setPlate(accessory == ProbeAccessory::TouchPlate ? m_settings.plateThickness : 0.0);
}

int SimProbeScan::setProbePolarity(int polarity) {
    // Only polarities 0, 1 and 2 are accepted; anything else returns 1 and keeps the current
    // polarity. Setting 2 also forgets the last recorded contact position.
    if (polarity < 0 || polarity > 2)
        return 1;
    m_polarity = polarity;
    if (polarity == 2)
        m_probePosition = {};
    return 0;
}

void SimProbeScan::fillStatus(TStatusStructure &s, const Axes &physical) const {
    for (int i = 0; i < 4; ++i)
        s.ProbePosition[i] = m_probePosition[i];
    const bool contact = touches(physical);
    s.IsProbePinActivated = contact ? 1 : 0;
    // A touch plate is normally open, so contact gives pin-open 0; a scan probe is normally
    // closed, so contact gives pin-open 1; with nothing fitted the input always reads open.
    switch (m_accessory) {
    case ProbeAccessory::TouchPlate:
        s.IsProbeInputPinOpen = contact ? 0 : 1;
        break;
    case ProbeAccessory::ScanProbe:
        s.IsProbeInputPinOpen = contact ? 1 : 0;
        break;
    case ProbeAccessory::None:
        s.IsProbeInputPinOpen = 1;
        break;
    }
    s.IsScanInProgress = m_scan ? 1 : 0;
}

// ---- Scan ----------------------------------------------------------------------------------------

void SimProbeScan::setScanOrigin(const double axes[6]) {
    m_scanOrigin = {axes[0], axes[1], axes[2], axes[3]};
}

int SimProbeScan::startScan(const Axes &physical, double velocity, double limitX, double limitY,
                            double limitZ, double stepX, double stepY) {
    if (m_scan)
        return 1;
    // The negated comparisons also reject NaN velocity, X and Y limits and steps. limitZ may have
    // either sign because only its magnitude is used, but zero is refused, as is a step larger
    // than its limit.
    if (!(velocity > 0) || !(limitX > 0) || !(limitY > 0) || !(stepX > 0) || !(stepY > 0) || limitZ == 0 ||
        stepX > limitX || stepY > limitY)
        return 1;
    // The grid is counted before anything is kept for it: a step of a thousandth over a large area
    // would otherwise ask for more memory than any computer has.
    const double columns = std::floor(limitX / stepX + 1e-9) + 1;
    const double rows = std::floor(limitY / stepY + 1e-9) + 1;
    if (columns * rows > double(DROVO_SCAN_MAX_POINTS)) {
        char buffer[256];
        std::snprintf(buffer, sizeof buffer,
                      "The scan grid of %.0f x %.0f points is finer than the %d points one scan may probe: "
                      "use larger steps or a smaller area",
                      columns, rows, int(DROVO_SCAN_MAX_POINTS));
        m_connection.raiseError(SimConnection::kErrorScanNoSurface, buffer);
        return 1;
    }
    ScanRun scan;
    scan.velocity = velocity;
    // Stored as a negative depth, so the plunge always goes down from the starting height whatever
    // sign the caller gave.
    scan.limitZ = -std::abs(limitZ);
    scan.stepX = stepX;
    scan.stepY = stepY;
    scan.start = physical;
    scan.columns = int(columns);
    scan.rows = int(rows);
    scan.phase = ScanPhase::Next;
    m_scanColumns = scan.columns;
    m_scanRows = scan.rows;
    // The results are resized for the new grid and marked incomplete before the run is installed,
    // so an earlier scan can no longer be saved once a new one starts.
    m_scanPoints.assign(size_t(scan.columns) * size_t(scan.rows), ScanPoint{});
    m_scanComplete = false;
    m_connection.clearError();
    m_scan = scan;
    m_log.add("Scan started: " + std::to_string(scan.columns) + " x " + std::to_string(scan.rows) +
              " points");
    return 0;
}

// Runs whenever no direct motion is under way, so the motion of the present phase has ended:
// records what it found and starts the next one. For each grid point: travel there at the
// starting height, plunge until contact, retract to the starting height.
void SimProbeScan::advanceScan(SimMotion &motion) {
    ScanRun &scan = *m_scan;
    const double a = motion.moveAcceleration();
    // Serpentine order keeps travel short; points are stored by grid position.
    const auto column = [&] { return scan.row % 2 == 0 ? scan.column : scan.columns - 1 - scan.column; };
    // A retract starts no move, so the loop goes straight on into the next point. Every branch
    // that resets m_scan returns at once, which keeps the scan reference valid.
    while (m_scan && !motion.isMoving()) {
        switch (scan.phase) {
        case ScanPhase::Next: {
            if (scan.row == scan.rows) {
                m_scanComplete = true;
                m_log.add("Scan finished");
                m_scan.reset();
                return;
            }
            Axes target = scan.start;
            target[0] += column() * scan.stepX;
            target[1] += scan.row * scan.stepY;
            scan.phase = ScanPhase::Travel;
            motion.beginMove(target, scan.velocity, a, 0, 3);
            break;
        }
        case ScanPhase::Travel: {
            Axes target = motion.physical();
            // The plunge keeps the X and Y where travel ended and heads for the starting height
            // plus the negative depth.
            target[2] = scan.start[2] + scan.limitZ;
            scan.phase = ScanPhase::Plunge;
            motion.beginMove(target, scan.velocity, a, 0, 4);
            break;
        }
        case ScanPhase::Plunge: {
            const Axes r = motion.reported();
            // If the tip is not touching once the plunge has ended, the surface lies deeper than
            // the limit. The scan is dropped and the error raised, and m_scanComplete stays false.
            if (!touches(motion.physical())) {
                char buffer[160];
                std::snprintf(buffer, sizeof buffer,
                              "Scan found no surface within the Z limit at X%.3f Y%.3f",
                              r[0] - m_scanOrigin[0], r[1] - m_scanOrigin[1]);
                m_scan.reset();
                m_connection.raiseError(SimConnection::kErrorScanNoSurface, buffer);
                return;
            }
            // The point is stored at its grid position, not in visiting order, in reported
            // coordinates relative to the scan origin.
            m_scanPoints[size_t(scan.row) * size_t(scan.columns) + size_t(column())] = {
                r[0] - m_scanOrigin[0], r[1] - m_scanOrigin[1], r[2] - m_scanOrigin[2]};
            Axes up = motion.physical();
            up[2] = scan.start[2];
            scan.phase = ScanPhase::Retract;
            motion.beginMove(up, scan.velocity, a, 0, 4);
            break;
        }
        case ScanPhase::Retract:
            // After the last column the counter wraps to 0 and the row advances; a row equal to
            // rows then finishes the scan in Next.
            if (++scan.column == scan.columns) {
                scan.column = 0;
                ++scan.row;
            }
            scan.phase = ScanPhase::Next;
            break;
        }
    }
}

void SimProbeScan::stopScan() {
    if (!m_scan)
        return;
    m_scan.reset();
    m_log.add("Scan stopped");
}

int SimProbeScan::saveScanStl(const std::string &path) {
    std::string error;
    // The reason is set here only when no complete scan exists. Otherwise the writer fills it on
    // failure, and the short-circuit stops the writer from running on partial data.
    if (!m_scanComplete)
        error = m_scan ? "scan in progress" : "no complete scan";
    if (!m_scanComplete || !ScanWriter(m_scanPoints, m_scanColumns, m_scanRows).writeStl(path, error)) {
        m_log.add("Scan not saved: " + error);
        return 1;
    }
    m_log.add("Scan saved to " + path);
    return 0;
}

int SimProbeScan::saveScanData(const std::string &path) {
    std::string error;
    if (!m_scanComplete)
        error = m_scan ? "scan in progress" : "no complete scan";
    if (!m_scanComplete || !ScanWriter(m_scanPoints, m_scanColumns, m_scanRows).writeScanData(path, error)) {
        m_log.add("Scan data not saved: " + error);
        return 1;
    }
    m_log.add("Scan data saved to " + path);
    return 0;
}

} // namespace drovo
