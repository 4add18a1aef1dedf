// The virtual-table mesh: planes through three points, the choice of triangle by the nearest
// edge, levelling at the origin, the high point and the point nearest the origin.

#include "transforms/Triangles.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Corners of a rectangle from (x0, y0) to (x1, y1) and its centre, with the given heights.
TVirtualAxes area(double x0, double y0, double x1, double y1, std::array<double, 5> z = {}) {
    return {TAxes{x0, y0, z[0], 0}, TAxes{x1, y0, z[1], 0}, TAxes{x1, y1, z[2], 0}, TAxes{x0, y1, z[3], 0},
            TAxes{(x0 + x1) / 2, (y0 + y1) / 2, z[4], 0}};
}

TEST(TriangleTest, PlaneThroughThreePointsGivesTheirHeights) {
    TTriangle t;
    t.Update({0, 0, 1, 0}, {10, 0, 2, 0}, {0, 10, 3, 0}, TriangleOnFront);
    EXPECT_EQ(t.location(), TriangleOnFront);
    EXPECT_NEAR(t.getZ(0, 0), 1, 1e-12);
    EXPECT_NEAR(t.getZ(10, 0), 2, 1e-12);
    EXPECT_NEAR(t.getZ(0, 10), 3, 1e-12);
    EXPECT_NEAR(t.getZ(5, 5), 2.5, 1e-12);
    // Beyond the triangle the plane goes on.
    EXPECT_NEAR(t.getZ(20, 0), 3, 1e-12);
}

TEST(TriangleTest, VerticalOrCollapsedPointsGiveHeightZeroInsteadOfDividingByZero) {
    TTriangle vertical;
    vertical.Update({0, 0, 0, 0}, {10, 0, 0, 0}, {5, 0, 7, 0}, TriangleOnFront);
    EXPECT_EQ(vertical.getZ(3, 4), 0.0);
    TTriangle onePoint;
    onePoint.Update({1, 1, 1, 0}, {1, 1, 1, 0}, {1, 1, 1, 0}, TriangleOnTop);
    EXPECT_EQ(onePoint.getZ(1, 1), 0.0);
    EXPECT_FALSE(std::signbit(onePoint.getZ(1, 1)));
}

TEST(TrianglesTest, ChoosesTheTriangleOfTheNearestEdge) {
    const struct {
        const char *name;
        TVirtualAxes points;
        double x, y;
        TTriangleLocation expected;
    } cases[] = {
        // 100 wide, 50 deep: gaps front 20, right 70, rear 30, left 30.
        {"wide area, near the front", area(0, 0, 100, 50), 30, 20, TriangleOnFront},
        // Rear and left gaps both 20: left wins.
        {"wide area, rear and left tie", area(0, 0, 100, 50), 20, 30, TriangleOnLeft},
        // On the diagonal between front and right: equal gaps take the right triangle.
        {"square, front-right diagonal", area(0, 0, 100, 100), 80, 20, TriangleOnRight},
        {"square, rear-right diagonal", area(0, 0, 100, 100), 80, 80, TriangleOnRight},
        {"square, rear-left diagonal", area(0, 0, 100, 100), 20, 80, TriangleOnLeft},
        {"square, front-left diagonal", area(0, 0, 100, 100), 20, 20, TriangleOnLeft},
        {"square, centre", area(0, 0, 100, 100), 50, 50, TriangleOnLeft},
        {"square, near the rear", area(0, 0, 100, 100), 50, 90, TriangleOnTop},
        {"outside, in front", area(0, 0, 100, 100), 50, -30, TriangleOnFront},
        {"outside, right", area(0, 0, 100, 100), 140, 50, TriangleOnRight},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TTriangles mesh;
        mesh.Update(c.points);
        EXPECT_EQ(mesh.getTriangle(c.x, c.y), c.expected);
    }
    TTriangles mesh;
    mesh.Update(area(0, 0, 100, 50));
    mesh.getTriangle(30, 20);
    EXPECT_EQ(mesh.FrontGap, 20);
    EXPECT_EQ(mesh.RightGap, 70);
    EXPECT_EQ(mesh.TopGap, 30);
    EXPECT_EQ(mesh.LeftGap, 30);
}

TEST(TrianglesTest, LevelsTheMeshAtTheOrigin) {
    // Zero at the front-left corner; four level corners at 3 mm and the centre 0.5 mm higher.
    TTriangles mesh;
    const double offset = mesh.Update(area(0, 0, 100, 100, {3, 3, 3, 3, 3.5}));
    EXPECT_NEAR(offset, 0, 1e-9);
    EXPECT_NEAR(mesh.VirtualAxes()[PointFrontLeft][2], 0, 1e-12);
    EXPECT_NEAR(mesh.VirtualAxes()[PointCenter][2], 0.5, 1e-12);
    EXPECT_NEAR(mesh.getVirtualGCode(50, 50), 0.5, 1e-12);
    EXPECT_NEAR(mesh.getVirtualGCode(100, 0), 0, 1e-12);
    EXPECT_NEAR(mesh.getVirtualGCode(), 0, 1e-12);
    // Halfway from a corner to the centre: half the rise.
    EXPECT_NEAR(mesh.getVirtualGCode(25, 25), 0.25, 1e-12);
}

TEST(TrianglesTest, ZeroInTheCentreOfATiltedSurface) {
    // z = 0.01 x + 0.02 y over an area centred on the origin: one plane, levelled already.
    TVirtualAxes points = area(-50, -40, 50, 40);
    for (TAxes &p : points)
        p[2] = 7 + 0.01 * p[0] + 0.02 * p[1];
    TTriangles mesh;
    mesh.Update(points);
    for (const auto &[x, y] : {std::pair{0.0, 0.0}, {10.0, -30.0}, {-45.0, 35.0}, {60.0, 60.0}})
        EXPECT_NEAR(mesh.getVirtualGCode(x, y), 0.01 * x + 0.02 * y, 1e-9) << x << ", " << y;
}

TEST(TrianglesTest, HighPointIsTheHighestZButNeverBelowZero) {
    TTriangles mesh;
    EXPECT_EQ(mesh.getHighPoint(), 0);
    mesh.Update(area(0, 0, 100, 100, {0, 1.5, -2, 0.25, 1}));
    EXPECT_NEAR(mesh.getHighPoint(), 1.5, 1e-12);
    mesh.Update(area(0, 0, 100, 100, {0, -1, -2, -3, -1}));
    EXPECT_EQ(mesh.getHighPoint(), 0);
}

TEST(TrianglesTest, ZeroPointIsTheOneNearestTheOrigin) {
    const struct {
        const char *name;
        TVirtualAxes points;
        int expected;
    } cases[] = {
        {"front left at the origin", area(0, 0, 100, 50), PointFrontLeft},
        {"centre at the origin", area(-50, -25, 50, 25), PointCenter},
        {"front right at the origin", area(-100, 0, 0, 50), PointFrontRight},
        // All five at the same spot: the last one wins.
        {"all alike", TTriangles::getVirtualAxesOfZero({0, 0, 0, 9}), PointCenter},
        {"all beyond 1000 mm", area(1500, 1500, 1600, 1600), -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TTriangles::getZeroPoint(c.points), c.expected);
    }
}

TEST(TrianglesTest, PointsMatchOnlyWhenXYAndZAreEqual) {
    TTriangles mesh;
    const TVirtualAxes points = area(0, 0, 100, 50, {0, 1, 2, 3, 4});
    mesh.Update(points);
    TVirtualAxes same = mesh.VirtualAxes();
    same[2][3] = 45; // A is not compared
    EXPECT_TRUE(mesh.virtualAxesMatch(same));
    TVirtualAxes moved = same;
    moved[4][2] += 1e-9;
    EXPECT_TRUE(mesh.virtualAxesDoNotMatch(moved));
    const TVirtualAxes zero = TTriangles::getVirtualAxesOfZero({1, 2, 3, 30});
    for (const TAxes &p : zero)
        EXPECT_EQ(p, (TAxes{0, 0, 0, 30}));
}

} // namespace
