/*
 * Holds the lathe line from the pivot to the end point, plus the trigonometry derived from it.
 * setPivotPoint and setEndPoint each record one end and then call Update. Update runs setXyzData
 * only once both ends are set; until then it leaves ReadyToRun false. getX, getY and getZ project
 * a distance along the line onto one axis. getXfromOffsetX and getYfromOffsetY invert that
 * projection and record any fallback in DivideByZero.
 */
#include "transforms/LineAAxis.h"

#include "core/Exceptions.h"

#include <cmath>

TLineAAxis::TLineAAxis() = default;

void TLineAAxis::setPivotPoint(const TAxes &value) {
    XyzOffset = value;
    FPivotPoint = {0, 0, 0, 0};
    PivotPointIsSet = true;
    if (EndPointIsSet) {
        // For example, an end at (10, 5, 0) under a pivot probed at (2, 1, 0) becomes (8, 4, 0).
        for (std::size_t a = 0; a < 3; ++a)
            FEndPoint[a] -= value[a];
        // An end on the new pivot is no line at all: it must be probed again.
        if (FEndPoint[0] == 0 && FEndPoint[1] == 0 && FEndPoint[2] == 0)
            EndPointIsSet = false;
    }
    XyzOffset = FPivotPoint;
    Update();
}

void TLineAAxis::setEndPoint(const TAxes &value) {
    FEndPoint = value;
    FEndPoint[3] = 0;
    EndPointIsSet = true;
    Update();
}

void TLineAAxis::Update() {
    if (!PivotPointIsSet || !EndPointIsSet) {
        ReadyToRun = false;
        return;
    }
    try {
        setXyzData();
    } catch (const std::exception &e) {
        // Any standard exception from the computation is rethrown as Exception with this prefix.
        throw Exception(QStringLiteral("Error updating LineAAxis object. ") + QString::fromUtf8(e.what()));
    }
}

void TLineAAxis::setXyzData() {
    for (std::size_t a = 0; a < 3; ++a) {
        // The pivot is always zero, so each span is the absolute value of the end's coordinate.
        XyzSpan[a] = std::abs(FEndPoint[a] - FPivotPoint[a]);
        XyzSquare[a] = XyzSpan[a] * XyzSpan[a];
    }
    PivotToEndLength = std::sqrt(XyzSquare[0] + XyzSquare[1] + XyzSquare[2]);
    for (std::size_t a = 0; a < 3; ++a)
        Multiplier[a] = PivotToEndLength == 0 ? 0.0 : XyzSpan[a] / PivotToEndLength;

    // For spans X 3 and Y 4, θ = atan(0.75) ≈ 0.6435, so SinTheta is 0.6 and CosTheta is 0.8.
    TanTheta = XyzSpan[1] == 0 ? 0.0 : std::atan(XyzSpan[0] / XyzSpan[1]);
    SinTheta = std::sin(TanTheta);
    CosTheta = std::cos(TanTheta);
    const double flat = std::sqrt(XyzSquare[0] + XyzSquare[1]);
    TanAlpha = flat == 0 ? 0.0 : std::atan(XyzSpan[2] / flat);
    SinAlpha = std::sin(TanAlpha);
    ReadyToRun = PivotPointIsSet && EndPointIsSet;
}

double TLineAAxis::pointOnAxis(int axis, double sine, double pDistance) const {
    const auto i = static_cast<std::size_t>(axis);
    const double e = FEndPoint[i];
    const double o1 = FEndPoint[(i + 1) % 3];
    const double o2 = FEndPoint[(i + 2) % 3];
    double r = 0;
    // An end at 0 on this axis means the line never moves along it, so r stays 0. If the other two
    // coordinates are 0, the line lies on this axis and takes the whole distance. For example,
    // getX(5) with an end at (3, 4, 0) gives 0.6 × 5 = 3.
    if (e != 0)
        r = o1 == 0 && o2 == 0 ? pDistance : sine * pDistance;
    // The angle could not be formed (its denominator was 0): the share of the length serves.
    if (e != 0 && pDistance > 0 && r == 0)
        r = Multiplier[i] * pDistance;
    // The sign follows the end's side of the pivot on this axis.
    return e < 0 ? -r : r;
}

double TLineAAxis::getX(double pDistance) const {
    return pointOnAxis(0, SinTheta, pDistance);
}

double TLineAAxis::getY(double pDistance) const {
    return pointOnAxis(1, CosTheta, pDistance);
}

double TLineAAxis::getZ(double pDistance) const {
    return pointOnAxis(2, SinAlpha, pDistance);
}

double TLineAAxis::getXfromOffsetX(double pOffset) {
    // When the line has no Y or Z, or θ's sine is 0, the offset is returned undivided.
    DivideByZero = (FEndPoint[1] == 0 && FEndPoint[2] == 0) || SinTheta == 0;
    return DivideByZero ? pOffset : pOffset / SinTheta;
}

double TLineAAxis::getYfromOffsetY(double pOffset) {
    DivideByZero = (FEndPoint[0] == 0 && FEndPoint[2] == 0) || CosTheta == 0;
    return DivideByZero ? pOffset : pOffset / CosTheta;
}
