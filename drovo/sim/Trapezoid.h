#pragma once

namespace drovo {

// A one-dimensional velocity profile along a path of given length: from an entry speed up (or
// down) to a cruise speed, cruise, then to an exit speed, all at one acceleration. Every motion
// of the machine — direct moves, jogs, planned job segments, stopping ramps — is one of these.
class Trapezoid {
public:
    Trapezoid() = default;
    // The cruise speed is lowered when the length is too short to reach it. An exit speed that
    // cannot be reached within the length is met by raising the acceleration just enough.
    Trapezoid(double length, double entrySpeed, double cruiseSpeed, double exitSpeed, double acceleration);

    double length() const { return m_length; }
    double duration() const { return m_t1 + m_t2 + m_t3; }
    double cruiseSpeed() const { return m_vc; }
    double acceleration() const { return m_a; }
    double exitSpeed() const { return m_v1; }

    double distanceAt(double t) const;
    double speedAt(double t) const;

private:
    double m_length = 0, m_v0 = 0, m_vc = 0, m_v1 = 0, m_a = 1;
    double m_t1 = 0, m_t2 = 0, m_t3 = 0; // phase durations
    double m_d1 = 0, m_d2 = 0;           // phase lengths (the last is the rest)
};

} // namespace drovo
