#pragma once

#include "MotionPlanner.h"
#include "Trapezoid.h"

#include "drovoApi.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace drovo {

class ContactSensor;
class MachineLog;
class SimConnection;
struct SimSettings;

// Where the machine stands and how it moves on its own: direct moves and jogs, each along one
// trapezoid, which stop on the soft limits, on request, and on probe contact where the stop
// masks or the probe ask for it.
//
// Coordinates: it keeps the physical position (the workpiece, table and soft limits live
// there); the program sees the reported position, physical + offset, which setPosition renames.
class SimMotion {
public:
    using Axes = std::array<double, 4>;

    SimMotion(const SimSettings &settings, MachineLog &log, SimConnection &connection, ContactSensor &sensor);

    void setConfiguration(const TConfigurationStructure &configuration);
    MotionLimits limits() const;
    double moveAcceleration() const;

    const Axes &physical() const { return m_physical; }
    Axes reported() const;
    Axes physicalFromReported(const Axes &reported) const;
    Axes reportedFromPhysical(const Axes &physical) const;
    void setPosition(const double axes[6]);
    // A job carries the machine along its own path.
    void moveToReported(const Axes &reported);

    bool isMoving() const { return m_direct.has_value(); }
    void startMove(double speed, const double axes[6], int mask, int mode);
    void beginMove(const Axes &targetPhysical, double speed, double acceleration, int mode, int mask);
    // Returns the part of `seconds` left over after the move ended. `rate` is the feed override.
    double advance(double seconds, double rate);
    void decelerate();
    void halt() { m_direct.reset(); }
    void setStopMasks(const int32_t masks[6]);

    void fillStatus(TStatusStructure &status) const;

    static std::string formatAxes(const Axes &axes);

private:
    struct DirectMotion {
        Axes from{}; // physical
        Axes unit{}; // direction
        Trapezoid profile;
        double tau = 0; // seconds into the profile
        int mode = 0;
        int mask = 0;
        bool endsAtLimit = false;
        bool armed = false; // the tip was clear of contact at some point of this move
    };

    bool stopsOnContact(const DirectMotion &m) const;
    double jogAcceleration() const;

    const SimSettings &m_settings;
    MachineLog &m_log;
    SimConnection &m_connection;
    ContactSensor &m_sensor;

    TConfigurationStructure m_configuration{};
    Axes m_physical{};
    Axes m_offset{};
    std::array<int32_t, 6> m_stopMasks{};
    std::optional<DirectMotion> m_direct;
};

} // namespace drovo
