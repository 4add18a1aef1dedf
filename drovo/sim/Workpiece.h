#pragma once

#include "SimSettings.h"

#include <vector>

namespace drovo {

// The material on the table, in physical machine coordinates: a box whose top is a tilted
// plane with bumps, on a solid table. With a touch plate fitted, the plate's thickness lies
// between the bit and the material on the top and on the sides, so contact comes that much
// earlier. Answers one question: does the tool tip at (x, y, z) touch something?
class Workpiece {
public:
    explicit Workpiece(const SimSettings &settings);

    // Height of the material's top (without the plate) at x, y; the table top outside the box.
    double surfaceHeight(double x, double y) const;
    bool touches(double x, double y, double z) const;

    void setSurface(double top, double tiltX, double tiltY);
    void setPlate(double thickness) { m_plate = thickness; }

private:
    double materialTop(double x, double y) const;

    double m_minX, m_maxX, m_minY, m_maxY;
    double m_top, m_tiltX, m_tiltY, m_tableTop;
    double m_plate;
    std::vector<SurfaceBump> m_bumps;
};

} // namespace drovo
