#include "gcode/Utils.h"

#include <cmath>
#include <numbers>

double TUtils::CANON_ANGLE(double CX, double CY, double PX, double PY) {
    const double dx = PX - CX;
    const double dy = PY - CY;
    // Straight up, down, left or right is decided by sign so that atan never sees a zero divisor.
    if (std::fabs(dx) <= 1e-16)
        return dy < 0 ? 3 * std::numbers::pi / 2 : std::numbers::pi / 2;
    if (std::fabs(dy) <= 1e-16)
        return dx < 0 ? std::numbers::pi : 0.0;
    double a = std::atan(dy / dx);
    if (dx < 0)
        a += std::numbers::pi;
    if (a < 0)
        a += 2 * std::numbers::pi;
    return a;
}

double TUtils::Distance2d(double x1, double y1, double x2, double y2) {
    const double s = (x1 - x2) * (x1 - x2) + (y1 - y2) * (y1 - y2);
    return s <= 0 ? 0.0 : std::sqrt(s);
}
