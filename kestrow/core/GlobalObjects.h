#pragma once

// Axes arrays and masks shared by every subsystem that talks about machine positions.

#include <array>
#include <cstdint>

// X, Y, Z in millimetres, A in degrees.
using TAxes = std::array<double, 4>;
// Towards the controller library: X, Y, Z, A and two spare axes.
using TGCodeAxes = std::array<double, 6>;

enum TAxesMask : int32_t {
    AxesMaskX = 1,
    AxesMaskY = 2,
    AxesMaskXY = 3,
    AxesMaskZ = 4,
    AxesMaskXYZ = 7,
    AxesMaskA = 8,
    AxesMaskXYZA = 15,
};

enum TZeroLocation : int8_t {
    NoZero = -1,
    ZeroFrontLeft = 0,
    ZeroFrontRight = 1,
    ZeroTopRight = 2,
    ZeroTopLeft = 3,
    ZeroCenter = 4,
};

enum TAxesLocation : int8_t {
    NoPoint = -1,
    PointFrontLeft = 0,
    PointFrontRight = 1,
    PointTopRight = 2,
    PointTopLeft = 3,
    PointCenter = 4,
};

enum TRouterTarget : int8_t {
    NoTarget = -1,
    MaterialOffset = 0,
    LathePivot = 1,
    LatheOther = 2,
};

constexpr double SameAxesTolerance = 0.0001;

TAxes getAxesOfZero();
TGCodeAxes padAxesWithZero(const TAxes &axes);
TGCodeAxes getGCodeAxes(const TAxes &axes);
// Compares entries 0..lastIndex within 0.0001.
bool sameAxes(const TAxes &a, const TAxes &b, int lastIndex = 3);
