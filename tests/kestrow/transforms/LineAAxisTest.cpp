// The line between the lathe's two probed ends: the point at a distance along it, the distance
// for an offset, and the fallbacks where an angle cannot be formed.

#include "transforms/LineAAxis.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

struct LineCase {
    const char *name;
    TAxes end;
    double distance;
    double x, y, z;
};

TLineAAxis lineTo(const TAxes &end) {
    TLineAAxis line;
    line.setPivotPoint({0, 0, 0, 0});
    line.setEndPoint(end);
    return line;
}

TEST(LineAAxisTest, PointsAlongTheLine) {
    const double theta = std::atan(100.0 / 2.0);
    const double alongXZ = 100.0 / std::sqrt(10025.0);
    const LineCase cases[] = {
        {"along X", {100, 0, 0, 0}, 50, 50, 0, 0},
        {"along Y", {0, 80, 0, 0}, 30, 0, 30, 0},
        {"along Z", {0, 0, 40, 0}, 10, 0, 0, 10},
        {"slightly off X", {100, 2, 0, 0}, 50, 50 * std::sin(theta), 50 * std::cos(theta), 0},
        // Span Y 0: θ cannot be formed, X falls back to its share of the length.
        {"X and Z, no Y", {100, 0, 5, 0}, 50, 50 * alongXZ, 0, 50 * std::sin(std::atan(5.0 / 100.0))},
        {"end behind the pivot", {-100, 0, 0, 0}, 50, -50, 0, 0},
        {"end behind and below", {-100, -2, 0, 0}, 50, -50 * std::sin(theta), -50 * std::cos(theta), 0},
        {"distance 0", {100, 2, 0, 0}, 0, 0, 0, 0},
    };
    for (const LineCase &c : cases) {
        SCOPED_TRACE(c.name);
        const TLineAAxis line = lineTo(c.end);
        EXPECT_TRUE(line.ReadyToRun);
        EXPECT_NEAR(line.getX(c.distance), c.x, 1e-9);
        EXPECT_NEAR(line.getY(c.distance), c.y, 1e-9);
        EXPECT_NEAR(line.getZ(c.distance), c.z, 1e-9);
    }
    EXPECT_NEAR(lineTo({100, 2, 0, 0}).getY(50), 0.9998, 1e-4);
}

TEST(LineAAxisTest, DistanceFromAnOffsetFallsBackWhenItCannotDivide) {
    TLineAAxis offX = lineTo({100, 2, 0, 0});
    EXPECT_NEAR(offX.getXfromOffsetX(50), 50 / std::sin(std::atan(50.0)), 1e-9);
    EXPECT_FALSE(offX.DivideByZero);
    EXPECT_NEAR(offX.getYfromOffsetY(1), 1 / std::cos(std::atan(50.0)), 1e-9);
    EXPECT_FALSE(offX.DivideByZero);

    TLineAAxis alongX = lineTo({100, 0, 0, 0});
    EXPECT_EQ(alongX.getXfromOffsetX(12.5), 12.5);
    EXPECT_TRUE(alongX.DivideByZero);

    // Span Y 0 with a Z rise: sin θ is 0, so X cannot be divided either.
    TLineAAxis xz = lineTo({100, 0, 5, 0});
    EXPECT_EQ(xz.getXfromOffsetX(7), 7);
    EXPECT_TRUE(xz.DivideByZero);

    TLineAAxis alongY = lineTo({0, 80, 0, 0});
    EXPECT_EQ(alongY.getYfromOffsetY(3), 3);
    EXPECT_TRUE(alongY.DivideByZero);
    EXPECT_DOUBLE_EQ(alongY.getXfromOffsetX(3), 3);
    EXPECT_TRUE(alongY.DivideByZero);
}

TEST(LineAAxisTest, LineFieldsAndTheFallbacksOfALineOfLengthZero) {
    const TLineAAxis line = lineTo({30, 40, 0, 7});
    EXPECT_DOUBLE_EQ(line.PivotToEndLength, 50);
    EXPECT_DOUBLE_EQ(line.Multiplier[0], 0.6);
    EXPECT_DOUBLE_EQ(line.Multiplier[1], 0.8);
    EXPECT_DOUBLE_EQ(line.TanTheta, std::atan(30.0 / 40.0));
    EXPECT_EQ(line.EndPoint()[3], 0) << "the end point's A is not kept";
    EXPECT_EQ(line.CosAlpha, 0);

    TLineAAxis zero;
    zero.setPivotPoint({0, 0, 0, 0});
    zero.setEndPoint({0, 0, 0, 0});
    EXPECT_EQ(zero.Multiplier, (std::array<double, 3>{0, 0, 0}));
    EXPECT_EQ(zero.TanTheta, 0);
    EXPECT_EQ(zero.TanAlpha, 0);
    EXPECT_EQ(zero.getX(10), 0);
}

TEST(LineAAxisTest, ProbingThePivotAgainKeepsTheEndRelativeToIt) {
    TLineAAxis line;
    EXPECT_FALSE(line.ReadyToRun);
    line.setEndPoint({100, 3, -1, 0});
    EXPECT_FALSE(line.ReadyToRun) << "no pivot yet";
    line.setPivotPoint({10, 1, -1, 0});
    EXPECT_TRUE(line.ReadyToRun);
    EXPECT_EQ(line.PivotPoint(), (TAxes{0, 0, 0, 0}));
    EXPECT_EQ(line.EndPoint(), (TAxes{90, 2, 0, 0}));
    EXPECT_EQ(line.XyzOffset, (TAxes{0, 0, 0, 0}));

    // A pivot probed on the end itself leaves no line: the end must be probed again.
    line.setPivotPoint({90, 2, 0, 0});
    EXPECT_FALSE(line.EndPointIsSet);
    EXPECT_TRUE(line.PivotPointIsSet);
}

} // namespace
