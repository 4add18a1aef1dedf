/*
 * Runs the machine's direct moves and jogs, each along a straight line under a trapezoidal speed
 * profile. Position is kept in physical coordinates, and the reported position is physical plus a
 * per-axis offset, so setPosition renames the zero without moving the motors. beginMove clips the
 * path at the X, Y and Z soft limits and caps the speed per axis. advance walks the profile in
 * profile time scaled by the feed rate, searches for probe contact where required, and returns any
 * unused seconds. decelerate replaces the rest of the profile with a stopping ramp.
 */
#include "SimMotion.h"

#include "Saturated.h"

#include "ContactSensor.h"
#include "MachineLog.h"
#include "SimConnection.h"
#include "SimSettings.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace drovo {

namespace {

// Coarse step of the contact search; each hit is then narrowed by bisection to 1e-6 mm.
constexpr double kContactStep = 0.002; // mm between contact checks along a probing path
// Used whenever the configuration gives no positive value.
constexpr double kDefaultVelocity = 86.0;
constexpr double kDefaultAcceleration = 225.0;

} // namespace

SimMotion::SimMotion(const SimSettings &settings, MachineLog &log, SimConnection &connection,
                     ContactSensor &sensor)
    : m_settings(settings)
    , m_log(log)
    , m_connection(connection)
    , m_sensor(sensor) {
    m_physical = m_settings.startPosition;
    // The offset makes the start position report as zero: starting at X 50 gives offset -50.
    for (int i = 0; i < 4; ++i)
        m_offset[i] = -m_physical[i];
}

std::string SimMotion::formatAxes(const Axes &a) {
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, "X%.4f Y%.4f Z%.4f A%.4f", a[0], a[1], a[2], a[3]);
    return buffer;
}

// ---- Configuration -------------------------------------------------------------------------------

void SimMotion::setConfiguration(const TConfigurationStructure &configuration) {
    m_configuration = configuration;
    char buffer[160];
    std::snprintf(buffer, sizeof buffer, "Configuration: %d axes, %.1f mm/s, %.1f mm/s^2, jog %.1f mm/s^2",
                  configuration.NumberOfAxes, configuration.Max3DVelocity, configuration.Max3DAcceleration,
                  configuration.JogAcceleration);
    m_log.add(buffer);
}

MotionLimits SimMotion::limits() const {
    MotionLimits l;
    const auto &c = m_configuration;
    l.maxVelocity = c.Max3DVelocity > 0 ? c.Max3DVelocity : kDefaultVelocity;
    l.maxAcceleration = c.Max3DAcceleration > 0 ? c.Max3DAcceleration : kDefaultAcceleration;
    for (int i = 0; i < 4; ++i) {
        // A missing per-axis value keeps MotionLimits' own default.
        l.axisVelocity[i] = c.MaxVelocity[i] > 0 ? c.MaxVelocity[i] : l.axisVelocity[i];
        l.axisAcceleration[i] = c.MaxAcceleration[i] > 0 ? c.MaxAcceleration[i] : l.axisAcceleration[i];
    }
    return l;
}

double SimMotion::moveAcceleration() const {
    return m_configuration.Max3DAcceleration > 0 ? m_configuration.Max3DAcceleration : kDefaultAcceleration;
}

double SimMotion::jogAcceleration() const {
    // Falls back to the move acceleration, and through it to the default.
    return m_configuration.JogAcceleration > 0 ? m_configuration.JogAcceleration : moveAcceleration();
}

// ---- Coordinates ---------------------------------------------------------------------------------

SimMotion::Axes SimMotion::reported() const {
    Axes r;
    for (int i = 0; i < 4; ++i)
        r[i] = m_physical[i] + m_offset[i];
    return r;
}

SimMotion::Axes SimMotion::physicalFromReported(const Axes &r) const {
    Axes p;
    for (int i = 0; i < 4; ++i)
        p[i] = r[i] - m_offset[i];
    return p;
}

SimMotion::Axes SimMotion::reportedFromPhysical(const Axes &p) const {
    Axes r;
    for (int i = 0; i < 4; ++i)
        r[i] = p[i] + m_offset[i];
    return r;
}

void SimMotion::setPosition(const double axes[6]) {
    for (int i = 0; i < 4; ++i)
        m_offset[i] = axes[i] - m_physical[i];
    m_log.add("Position set to " + formatAxes({axes[0], axes[1], axes[2], axes[3]}));
}

void SimMotion::moveToReported(const Axes &reported) {
    // Jumps to the point at once, with no motion and no limit check.
    m_physical = physicalFromReported(reported);
}

// ---- Direct motion -------------------------------------------------------------------------------

bool SimMotion::stopsOnContact(const DirectMotion &m) const {
    // A sensor that halts every move makes any move stop on contact; otherwise only jogs (mode 2)
    // along an axis whose stop mask has bit 16 set.
    if (m_sensor.haltsEveryMove())
        return true;
    if (m.mode != 2)
        return false;
    for (int i = 0; i < 4; ++i)
        if (std::abs(m.unit[i]) > 1e-12 && (m_stopMasks[i] & 16))
            return true;
    return false;
}

void SimMotion::beginMove(const Axes &target, double speed, double acceleration, int mode, int mask) {
    DirectMotion m;
    m.from = m_physical;
    m.mode = mode;
    m.mask = mask;
    double length = 0;
    for (int i = 0; i < 4; ++i) {
        m.unit[i] = target[i] - m_physical[i];
        length += m.unit[i] * m.unit[i];
    }
    length = std::sqrt(length);
    // Zero-length moves start nothing and raise no error.
    if (length < 1e-9)
        return;
    const MotionLimits l = limits();
    double v = std::min(speed, l.maxVelocity);
    for (int i = 0; i < 4; ++i) {
        m.unit[i] /= length;
        if (std::abs(m.unit[i]) > 1e-12)
            v = std::min(v, l.axisVelocity[i] / std::abs(m.unit[i]));
    }
    // A careful controller never drives past its soft limits: it plans to stop on them.
    double reach = length;
    // Reach is the path distance to the first soft limit crossed; the fourth axis is never
    // limited. At X 90 with softMax 100, a 30 mm move along +X stops after 10 mm.
    for (int i = 0; i < 3; ++i) {
        if (m.unit[i] > 1e-12)
            reach = std::min(reach, std::max(0.0, (m_settings.softMax[i] - m_physical[i]) / m.unit[i]));
        else if (m.unit[i] < -1e-12)
            reach = std::min(reach, std::max(0.0, (m_settings.softMin[i] - m_physical[i]) / m.unit[i]));
    }
    if (reach < length - 1e-9) {
        m.endsAtLimit = true;
        length = reach;
    }
    // Already on a limit and heading out: an error, and no move.
    if (length < 1e-9) {
        m_connection.raiseError(SimConnection::kErrorSoftLimit,
                                "Soft limit: the move would leave the machine's travel");
        return;
    }
    m.profile = Trapezoid(length, 0, v, 0, acceleration);
    // A move that starts in contact must first leave it before a contact counts.
    m.armed = !m_sensor.touches(m_physical);
    m_direct = m;
}

void SimMotion::startMove(double speed, const double axes[6], int mask, int mode) {
    const Axes now = reported();
    Axes target = now;
    for (int i = 0; i < 4; ++i)
        if (mask & (1 << i))
            target[i] = mode == 0 ? axes[i] : now[i] + axes[i];
    // Cleared first, so a soft-limit error seen afterward belongs to this move.
    m_connection.clearError();
    beginMove(physicalFromReported(target), speed, mode == 2 ? jogAcceleration() : moveAcceleration(), mode,
              mask);
}

double SimMotion::advance(double seconds, double rate) {
    // Callers must check that a move exists, since m_direct is dereferenced unchecked.
    DirectMotion &m = *m_direct;
    if (rate <= 0)
        return 0;
    const double tau0 = m.tau;
    // Profile time runs at rate times real time: at rate 0.5, 1 s moves the profile 0.5 s.
    const double tau1 = std::min(m.profile.duration(), tau0 + seconds * rate);
    const double s0 = m.profile.distanceAt(tau0);
    const double s1 = m.profile.distanceAt(tau1);
    auto at = [&](double s) {
        Axes p;
        for (int i = 0; i < 4; ++i)
            p[i] = m.from[i] + m.unit[i] * s;
        return p;
    };
    if (stopsOnContact(m) && m_sensor.isFitted()) {
        double previous = s0;
        for (double s = s0;; s = std::min(s1, s + kContactStep)) {
            const bool touching = m_sensor.touches(at(s));
            if (touching && m.armed) {
                // Narrow the contact down between the last clear point and this one.
                double lo = previous, hi = s;
                while (hi - lo > 1e-6) {
                    const double mid = (lo + hi) / 2;
                    (m_sensor.touches(at(mid)) ? hi : lo) = mid;
                }
                m_physical = at(hi);
                const Axes r = reported();
                m_sensor.recordContact(r);
                m_log.add("Probe contact at " + formatAxes(r));
                // The time the contact came, for whatever follows within this tick.
                double tLo = tau0, tHi = tau1;
                // Bisects the profile time of the contact point, at most 60 times, so the unused
                // part of the interval can be returned.
                for (int i = 0; i < 60 && tHi - tLo > 1e-9; ++i) {
                    const double mid = (tLo + tHi) / 2;
                    (m.profile.distanceAt(mid) < hi ? tLo : tHi) = mid;
                }
                m_direct.reset();
                // At rate 2, a contact 0.1 s of profile time into the step has used 0.05 s of real
                // time.
                return std::max(0.0, seconds - (tHi - tau0) / rate);
            }
            if (!touching)
                m.armed = true;
            previous = s;
            if (s >= s1)
                break;
        }
    }
    m.tau = tau1;
    m_physical = at(s1);
    // An unfinished move uses the whole interval.
    if (tau1 < m.profile.duration())
        return 0;
    const bool atLimit = m.endsAtLimit;
    // Reset before the error is raised, so a status read then shows no move in progress.
    m_direct.reset();
    if (atLimit)
        m_connection.raiseError(SimConnection::kErrorSoftLimit,
                                "Soft limit reached at " + formatAxes(reported()));
    // Returns the unused real time, e.g. a move ending 0.004 s into a 0.01 s step at rate 1 leaves
    // 0.006 s.
    return std::max(0.0, seconds - (tau1 - tau0) / rate);
}

void SimMotion::decelerate() {
    if (!m_direct)
        return;
    DirectMotion &m = *m_direct;
    const double v = m.profile.speedAt(m.tau);
    const double a = m.mode == 2 ? jogAcceleration() : moveAcceleration();
    const double s = m.profile.distanceAt(m.tau);
    for (int i = 0; i < 4; ++i)
        m.from[i] += m.unit[i] * s;
    // v²/2a is the stopping distance (50 mm/s at 250 mm/s² gives 5 mm), capped by what remains so
    // the stop never passes the original target.
    const double stopping = std::min(v * v / (2 * a), m.profile.length() - s);
    m.profile = Trapezoid(stopping, v, v, 0, a);
    m.tau = 0;
    m.endsAtLimit = false; // stopping on request, short of any limit
    if (stopping <= 1e-12)
        m_direct.reset();
}

void SimMotion::setStopMasks(const int32_t masks[6]) {
    for (int i = 0; i < 6; ++i)
        m_stopMasks[i] = masks ? masks[i] : 0;
}

void SimMotion::fillStatus(TStatusStructure &s) const {
    const Axes r = reported();
    for (int i = 0; i < 4; ++i) {
        s.Position[i] = r[i];
        // The motors' own count: renaming the position (a new zero) does not change it.
        s.RawPositionInSteps[i] = saturated(m_physical[i] * m_configuration.StepsPerUnit[i]);
    }
    s.IsDirectMotionInProgress = m_direct ? 1 : 0;
}

} // namespace drovo
