#pragma once

// One plane of the virtual-table mesh, through three probed points: the surface height anywhere
// above the triangle (and, extrapolated, beyond it).

#include "core/GlobalObjects.h"

#include <array>

enum TTriangleLocation : int8_t {
    NoTriangle = -1,
    TriangleOnFront = 0,
    TriangleOnRight = 1,
    TriangleOnTop = 2,
    TriangleOnLeft = 3,
};

// The plane a·x + b·y + c·z + d = 0.
struct TCoefficients {
    double a = 0;
    double b = 0;
    double c = 0;
    double d = 0;
};

using TTrianglePoints = std::array<TAxes, 3>;

class TTriangle {
public:
    // Stores the location and the points, then computes the plane. Errors come out as
    // "Error updating triangle object. " + their text.
    void Update(const TAxes &P1, const TAxes &P2, const TAxes &P3, TTriangleLocation location);
    // The plane's Z at (x, y); 0 when the plane stands vertical (its three points give no height).
    double getZ(double x, double y) const;

    void setCoefs(const TCoefficients &coefs) { FCoefs = coefs; }
    void setLocation(TTriangleLocation location) { FLocation = location; }
    void setPoints(const TTrianglePoints &points) { FTrianglePoints = points; }
    const TCoefficients &coefs() const { return FCoefs; }
    TTriangleLocation location() const { return FLocation; }
    const TTrianglePoints &points() const { return FTrianglePoints; }

private:
    TCoefficients FCoefs;
    TTriangleLocation FLocation = NoTriangle;
    TTrianglePoints FTrianglePoints{};
};
