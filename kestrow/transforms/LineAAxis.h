#pragma once

// The line between the two probed ends of the rotary axis (a small lathe: chuck at the pivot end,
// tail at the other). The lathe never lies exactly parallel to a machine axis, so a position
// along the work piece is a distance along this line, and the A-axis rewrite asks the line where
// that distance lies on X, Y and Z.
//
// The pivot becomes the work origin, so it is always (0, 0, 0, 0); the end point is kept relative
// to it. When a divisor is 0 (a line along a machine axis, or of length 0) the geometry falls back
// to the plain value instead of dividing.

#include "core/GlobalObjects.h"

#include <array>

enum _EndPoint : int8_t { PivotEnd = 0, OtherEnd = 1 };

class TLineAAxis {
public:
    TLineAAxis();

    bool PivotPointIsSet = false;
    bool EndPointIsSet = false;
    bool ReadyToRun = false;
    // The last getXfromOffsetX / getYfromOffsetY could not divide and returned the offset itself.
    bool DivideByZero = false;
    std::array<double, 3> XyzSpan{};
    std::array<double, 3> XyzSquare{};
    double PivotToEndLength = 0;
    std::array<double, 3> Multiplier{};
    double SinTheta = 0;
    double CosTheta = 0;
    // θ itself (arctan(span X / span Y)), not its tangent.
    double TanTheta = 0;
    double SinAlpha = 0;
    // Never computed: nothing uses it.
    double CosAlpha = 0;
    // α itself (arctan(span Z / √(span X² + span Y²))).
    double TanAlpha = 0;
    TAxes XyzOffset{};

    const TAxes &PivotPoint() const { return FPivotPoint; }
    const TAxes &EndPoint() const { return FEndPoint; }

    // The pivot as probed (machine coordinates): it becomes the origin, and an end point already
    // set is moved to stay relative to it.
    void setPivotPoint(const TAxes &value);
    void setEndPoint(const TAxes &value);
    // Recomputes the line once both ends are set; errors gain "Error updating LineAAxis object. ".
    void Update();
    void setXyzData();

    // The point of the line at distance pDistance from the pivot.
    double getX(double pDistance) const;
    double getY(double pDistance) const;
    double getZ(double pDistance) const;
    // The distance along the line whose X (Y) component is pOffset.
    double getXfromOffsetX(double pOffset);
    double getYfromOffsetY(double pOffset);

private:
    // getX/getY/getZ for `axis`, with the sine that projects the line on it.
    double pointOnAxis(int axis, double sine, double pDistance) const;

    TAxes FPivotPoint{};
    TAxes FEndPoint{};
};
