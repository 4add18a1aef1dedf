/*
 * Answers where the material's top lies and whether a tool tip touches anything, from the bounds,
 * surface, plate and bumps copied out of the settings. setSurface and setPlate change them later.
 * Both queries rest on materialTop but limit it to the box in different ways.
 */
#include "Workpiece.h"

#include <algorithm>
#include <cmath>

namespace drovo {

Workpiece::Workpiece(const SimSettings &s)
    : m_minX(s.workMinX)
    , m_maxX(s.workMaxX)
    , m_minY(s.workMinY)
    , m_maxY(s.workMaxY)
    , m_top(s.workTop)
    , m_tiltX(s.tiltX)
    , m_tiltY(s.tiltY)
    , m_tableTop(s.tableTop)
    , m_plate(s.probe == ProbeAccessory::TouchPlate ? s.plateThickness : 0.0)
    , m_bumps(s.bumps) {}

void Workpiece::setSurface(double top, double tiltX, double tiltY) {
    m_top = top;
    m_tiltX = tiltX;
    m_tiltY = tiltY;
}

double Workpiece::materialTop(double x, double y) const {
    // The tilt pivots on the box centre, so m_top is the height there: with a box from 0 to 100,
    // tiltX 0.01 and x 60, the plane gives top + 0.1.
    const double cx = (m_minX + m_maxX) / 2, cy = (m_minY + m_maxY) / 2;
    double z = m_top + m_tiltX * (x - cx) + m_tiltY * (y - cy);
    for (const SurfaceBump &b : m_bumps) {
        const double d2 = (x - b.x) * (x - b.x) + (y - b.y) * (y - b.y);
        // A bump is ignored beyond three radii, where its Gaussian has fallen below about 1.1% of
        // its height.
        if (d2 < 9 * b.radius * b.radius)
            z += b.height * std::exp(-d2 / (2 * b.radius * b.radius));
    }
    return z;
}

double Workpiece::surfaceHeight(double x, double y) const {
    if (x < m_minX || x > m_maxX || y < m_minY || y > m_maxY)
        return m_tableTop;
    return materialTop(x, y);
}

bool Workpiece::touches(double x, double y, double z) const {
    if (z <= m_tableTop)
        return true;
    if (x < m_minX - m_plate || x > m_maxX + m_plate || y < m_minY - m_plate || y > m_maxY + m_plate)
        return false;
    // Clamping lets the plate margin outside the box take the height of the nearest edge: with
    // maxX 100 and plate 2, x 101 touches when z <= top(100, y) + 2.
    const double top = materialTop(std::clamp(x, m_minX, m_maxX), std::clamp(y, m_minY, m_maxY));
    return z <= top + m_plate;
}

} // namespace drovo
