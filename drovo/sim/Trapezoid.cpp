/*
 * Plans a one-axis speed profile over a fixed length. The speed changes from entry to a cruise
 * speed, holds, then changes to the exit speed, all at one acceleration. The constructor settles
 * the speeds, phase times and distances, and distanceAt and speedAt evaluate the three phases.
 */
#include "Trapezoid.h"

#include <algorithm>
#include <cmath>

namespace drovo {

Trapezoid::Trapezoid(double length, double entrySpeed, double cruiseSpeed, double exitSpeed,
                     double acceleration)
    : m_length(std::max(0.0, length))
    , m_v0(std::max(0.0, entrySpeed))
    , m_v1(std::max(0.0, exitSpeed))
    , m_a(std::max(1e-9, acceleration)) {
    if (m_length <= 0) {
        m_v0 = m_v1 = m_vc = 0;
        return;
    }
    cruiseSpeed = std::max(cruiseSpeed, 1e-9);
    const double needed = std::abs(m_v0 * m_v0 - m_v1 * m_v1) / (2 * m_length);
    // Raised when entry could not reach exit within the length: v0 10, v1 0, length 10 and a 2
    // need 100/20 = 5.
    m_a = std::max(m_a, needed);
    // Highest speed reachable between entry and exit within the length.
    const double peak = std::sqrt(m_a * m_length + (m_v0 * m_v0 + m_v1 * m_v1) / 2);
    m_vc = std::min(cruiseSpeed, peak);
    m_t1 = std::abs(m_vc - m_v0) / m_a;
    m_d1 = std::abs(m_vc * m_vc - m_v0 * m_v0) / (2 * m_a);
    m_t3 = std::abs(m_vc - m_v1) / m_a;
    const double d3 = std::abs(m_vc * m_vc - m_v1 * m_v1) / (2 * m_a);
    m_d2 = m_length - m_d1 - d3;
    if (m_d2 < 0 && m_d2 > -1e-9 * (1 + m_length))
        m_d2 = 0; // a triangle profile, short of its length only by rounding
    if (m_d2 < 0 && m_v0 + m_v1 > 0) {
        // Entry above cruise with an exit below it and too little room: glide linearly instead.
        m_vc = std::max(m_v0, m_v1);
        m_t1 = 0;
        m_d1 = 0;
        // The speed changes linearly from entry to exit: v0 30, v1 10 and length 20 give 1 s at 20
        // per second squared, covering exactly 20.
        m_t3 = 2 * m_length / (m_v0 + m_v1 + 1e-12);
        m_d2 = 0;
        m_t2 = 0;
        m_a = std::abs(m_v0 - m_v1) / std::max(m_t3, 1e-12);
        m_vc = m_v0;
        return;
    }
    m_d2 = std::max(0.0, m_d2);
    m_t2 = m_d2 / m_vc;
}

double Trapezoid::distanceAt(double t) const {
    if (t <= 0)
        return 0;
    if (t >= duration())
        return m_length;
    if (t < m_t1) {
        const double sign = m_vc >= m_v0 ? 1.0 : -1.0;
        return m_v0 * t + sign * m_a * t * t / 2;
    }
    t -= m_t1;
    if (t < m_t2)
        return m_d1 + m_vc * t;
    t -= m_t2;
    const double sign = m_v1 >= m_vc ? 1.0 : -1.0;
    // Clamped so rounding never reports more than the length.
    return std::min(m_length, m_d1 + m_d2 + m_vc * t + sign * m_a * t * t / 2);
}

double Trapezoid::speedAt(double t) const {
    if (t < 0 || t >= duration())
        return t < 0 ? m_v0 : m_v1;
    if (t < m_t1)
        return m_v0 + (m_vc >= m_v0 ? 1.0 : -1.0) * m_a * t;
    t -= m_t1;
    if (t < m_t2)
        return m_vc;
    t -= m_t2;
    return m_vc + (m_v1 >= m_vc ? 1.0 : -1.0) * m_a * t;
}

} // namespace drovo
