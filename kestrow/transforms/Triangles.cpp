/*
 * Builds four planes, each through the centre point and two neighbouring corners, and shifts all
 * five points in Z so that the mesh passes through Z 0 at the origin. A height query picks the
 * triangle of the edge nearest to X, Y and evaluates that plane; the edges are judged from the
 * front-right and rear-left corners only. Update builds the triangles before setVirtualAxes reads
 * the origin height from them, and setVirtualAxes re-enters Update once with the shifted points.
 */
#include "transforms/Triangles.h"

#include "gcode/PrefixedError.h"

#include <algorithm>
#include <cmath>

namespace {
// Within this of zero the mesh already passes through the origin.
constexpr double LevelTolerance = 1e-9;
} // namespace

double TTriangles::Update(const TVirtualAxes &V) {
    TriangleFront.Update(V[PointFrontLeft], V[PointFrontRight], V[PointCenter], TriangleOnFront);
    TriangleRight.Update(V[PointTopRight], V[PointFrontRight], V[PointCenter], TriangleOnRight);
    TriangleTop.Update(V[PointTopRight], V[PointTopLeft], V[PointCenter], TriangleOnTop);
    TriangleLeft.Update(V[PointFrontLeft], V[PointTopLeft], V[PointCenter], TriangleOnLeft);
    setVirtualAxes(V);
    // After a levelling pass this is the offset recomputed from the shifted points, practically 0,
    // not the shift that was applied.
    return FZOffset;
}

void TTriangles::setVirtualAxes(const TVirtualAxes &Value) {
    try {
        FVirtualAxes = Value;
        FZOffset = getVirtualGCode(0.0, 0.0);
        if (m_levelling || !(FZOffset > LevelTolerance || FZOffset < -LevelTolerance))
            return;
        // One levelling pass: rebuilding from the shifted points computes the offset again, now
        // practically 0, and the pass does not repeat whatever rounding leaves of it.
        TVirtualAxes levelled = Value;
        // Example: an origin height of 0.5 lowers all five Z by 0.5, and the nested Update then
        // finds about 0 and stops.
        for (TAxes &p : levelled)
            p[2] -= FZOffset;
        m_levelling = true;
        // Clears m_levelling when the scope ends, also when the nested Update throws, so a later
        // call may level again.
        struct Done {
            bool &flag;
            ~Done() { flag = false; }
        } done{m_levelling};
        Update(levelled);
    } catch (...) {
        PrefixedError::rethrow(QStringLiteral("Error in triangle locator. "));
    }
}

TTriangleLocation TTriangles::chooseTriangle(double x, double y, double &front, double &right, double &top,
                                             double &left) const {
    // The area's edges come from two corners only: the front right and the rear left.
    const TAxes &fr = FVirtualAxes[PointFrontRight];
    const TAxes &rl = FVirtualAxes[PointTopLeft];
    // The gaps are distances to the edge lines: with front right (100, 0) and rear left (0, 100),
    // the point (10, 5) gives front 5, right 90, top 95 and left 10, so the front triangle.
    front = std::abs(fr[1] - y);
    right = std::abs(fr[0] - x);
    top = std::abs(rl[1] - y);
    left = std::abs(rl[0] - x);
    // The nearest edge's triangle; ties go rear over front, left over right, a side over front or rear.
    if (front < top) {
        if (right < left)
            return front < right ? TriangleOnFront : TriangleOnRight;
        return front < left ? TriangleOnFront : TriangleOnLeft;
    }
    if (right < left)
        return top < right ? TriangleOnTop : TriangleOnRight;
    return top < left ? TriangleOnTop : TriangleOnLeft;
}

TTriangleLocation TTriangles::getTriangle(double x, double y) {
    try {
        // Writes the gaps into the public FrontGap to LeftGap fields, which is why this is not
        // const.
        return chooseTriangle(x, y, FrontGap, RightGap, TopGap, LeftGap);
    } catch (...) {
        PrefixedError::rethrow(QStringLiteral("Error in triangle locator. "));
    }
}

const TTriangle &TTriangles::triangle(TTriangleLocation location) const {
    switch (location) {
    case TriangleOnRight:
        return TriangleRight;
    case TriangleOnTop:
        return TriangleTop;
    case TriangleOnLeft:
        return TriangleLeft;
    // NoTriangle and any unknown value fall back to the front triangle.
    default:
        return TriangleFront;
    }
}

double TTriangles::getVirtualGCode(double x, double y) {
    try {
        return triangle(getTriangle(x, y)).getZ(x, y);
    } catch (...) {
        PrefixedError::rethrow(QStringLiteral("Error in ProcessFile. "));
    }
}

double TTriangles::heightAt(double x, double y) const {
    double f, r, t, l;
    return triangle(chooseTriangle(x, y, f, r, t, l)).getZ(x, y);
}

double TTriangles::getHighPoint() const {
    // Starting at 0 means a mesh lying wholly below Z 0 reports 0.
    double high = 0;
    for (const TAxes &p : FVirtualAxes)
        high = std::max(high, p[2]);
    return high;
}

int TTriangles::getZeroPoint(const TVirtualAxes &V) {
    double bestX = 1000, bestY = 1000;
    int result = -1;
    for (int i = 0; i < 5; ++i) {
        const double x = std::abs(V[static_cast<std::size_t>(i)][0]);
        const double y = std::abs(V[static_cast<std::size_t>(i)][1]);
        // A point wins only when neither its |X| nor its |Y| exceeds the best so far: after (1,
        // 5), the point (2, 0.5) is not taken.
        if (x <= bestX && y <= bestY) {
            bestX = x;
            bestY = y;
            result = i;
        }
    }
    return result;
}

bool TTriangles::virtualAxesMatch(const TVirtualAxes &V) const {
    for (std::size_t i = 0; i < 5; ++i)
        for (std::size_t a = 0; a < 3; ++a)
            if (V[i][a] != FVirtualAxes[i][a])
                return false;
    return true;
}

TVirtualAxes TTriangles::getVirtualAxesOfZero(const TAxes &axes) {
    TVirtualAxes v;
    v.fill(getAxesOfZero(axes));
    return v;
}
