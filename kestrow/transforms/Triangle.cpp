/*
 * Fits a plane through three points and answers its height at any X, Y; until Update runs every
 * coefficient is 0 and getZ gives 0.
 */
#include "transforms/Triangle.h"

#include "gcode/PrefixedError.h"

void TTriangle::Update(const TAxes &P1, const TAxes &P2, const TAxes &P3, TTriangleLocation location) {
    try {
        FLocation = location;
        FTrianglePoints = {P1, P2, P3};
        const double x1 = P1[0], y1 = P1[1], z1 = P1[2];
        const double x2 = P2[0], y2 = P2[1], z2 = P2[2];
        const double x3 = P3[0], y3 = P3[1], z3 = P3[2];
        TCoefficients k;
        // (a, b, c) is the cross product of P2−P1 and P3−P1, the plane's normal: P1 (0,0,0), P2
        // (1,0,1), P3 (0,1,0) give a −1, b 0, c 1, d 0, so getZ(2, y) is 2.
        k.a = (y2 - y1) * (z3 - z1) - (y3 - y1) * (z2 - z1);
        k.b = (z2 - z1) * (x3 - x1) - (z3 - z1) * (x2 - x1);
        k.c = (x2 - x1) * (y3 - y1) - (x3 - x1) * (y2 - y1);
        k.d = -(k.a * x1 + k.b * y1 + k.c * z1);
        FCoefs = k;
    } catch (...) {
        PrefixedError::rethrow(QStringLiteral("Error updating triangle object. "));
    }
}

double TTriangle::getZ(double x, double y) const {
    // Three points on a vertical plane (or on one spot) say nothing about height.
    if (FCoefs.c == 0)
        return 0;
    const double z = (-FCoefs.d - FCoefs.a * x - FCoefs.b * y) / FCoefs.c;
    // A result of −0.0 compares equal to 0 and comes back as plain 0.0.
    return z == 0 ? 0.0 : z;
}
