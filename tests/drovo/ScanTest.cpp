/*
 * Checks surface scanning with a scan probe over a workpiece whose top slopes 0.1 in X. The
 * fixture zeroes the axes, so every coordinate is measured from the start point. scan starts a
 * scan and polls until the in-progress flag clears. The tests then save the result as a binary STL
 * file or as a text point list and parse it back. A depth limit too shallow to reach the surface
 * must end in an error, and saving then fails.
 */
#include "SimEnvironment.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A scan probe 50 mm above the workpiece's centre; the top slopes up 0.1 mm per mm in X.
class Scan : public ::testing::Test {
protected:
    // Time scale 100 is passed on as DROVO_SIM_TIME_SCALE.
    SimEnvironment sim{"[Probe]\nAccessory=scanner\n[Workpiece]\nTiltX=0.1\n", 100.0};
    void SetUp() override {
        sim.connectConfigured();
        const double here[6] = {0, 0, 0, 0, 0, 0};
        ASSERT_EQ(drovoApiAxesSetToZero(here), 0);
    }
    bool scan(double limitZ) {
        // The limit is passed negated, as a Z below the zeroed start. The tests expect this call
        // to measure 5 x 3 points with X from 0 to 20.
        if (drovoApiScanStart(60, 20, 10, -limitZ, 0, 5, 5) != 0)
            return false;
        EXPECT_EQ(sim.read().IsScanInProgress, 1);
        // Returns false only when the scan never ends.
        return sim.waitFor([](const TStatusStructure &s) { return !s.IsScanInProgress; });
    }
};

// Copies 4 bytes in host byte order through memcpy, so the offset needs no alignment.
float floatAt(const std::string &bytes, size_t offset) {
    float f;
    std::memcpy(&f, bytes.data() + offset, 4);
    return f;
}

TEST_F(Scan, WritesAReadableStlOfTheMeasuredSurface) {
    ASSERT_TRUE(scan(60));
    ASSERT_EQ(sim.read().ErrorNumber, 0) << sim.status.ErrorMessage;
    const auto stl = (sim.dir() / "part.stl").string();
    ASSERT_EQ(drovoApiScanSaveToStlFile(stl.c_str()), 0);

    std::ifstream in(stl, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A binary STL file has an 80-byte header followed by a 32-bit triangle count at offset 80.
    ASSERT_GE(bytes.size(), 84u);
    uint32_t count = 0;
    std::memcpy(&count, bytes.data() + 80, 4);
    EXPECT_EQ(count, 4u * 2u * 2u) << "5 x 3 points make 4 x 2 cells of two triangles";
    // Each triangle record is 50 bytes: 12 floats for the normal and three vertices, then a 2-byte
    // attribute. 16 triangles give 84 + 800 = 884 bytes.
    ASSERT_EQ(bytes.size(), 84u + 50u * count);
    for (uint32_t t = 0; t < count; ++t) {
        const size_t at = 84 + 50 * size_t(t);
        const float nx = floatAt(bytes, at), ny = floatAt(bytes, at + 4), nz = floatAt(bytes, at + 8);
        ASSERT_TRUE(std::isfinite(nx) && std::isfinite(ny) && std::isfinite(nz));
        EXPECT_NEAR(nx * nx + ny * ny + nz * nz, 1.0, 1e-4);
        EXPECT_GT(nz, 0) << "normals point up, out of the surface";
        for (int v = 0; v < 3; ++v) {
            // Vertex v starts at at + 12 + 12v; its z lies 8 bytes after its x.
            const float x = floatAt(bytes, at + 12 + 12 * size_t(v)),
                        z = floatAt(bytes, at + 20 + 12 * size_t(v));
            // At x = 20 the surface lies at -50 + 2 = -48.
            EXPECT_NEAR(z, -50.0 + 0.1 * x, 0.01) << "vertex on the measured surface";
        }
    }
}

TEST_F(Scan, ScanDataListsEveryPoint) {
    ASSERT_TRUE(scan(60));
    const auto data = (sim.dir() / "part.stl.scanlog").string();
    ASSERT_EQ(drovoApiScanSaveToScanDataFile(data.c_str()), 0);
    std::ifstream in(data);
    std::string line;
    std::vector<std::array<double, 3>> points;
    while (std::getline(in, line)) {
        // Blank lines and lines starting with '#' hold no point.
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        std::array<double, 3> p{};
        ASSERT_TRUE(fields >> p[0] >> p[1] >> p[2]) << line;
        points.push_back(p);
    }
    // 5 x 3 points.
    ASSERT_EQ(points.size(), 15u);
    for (const auto &p : points) {
        EXPECT_NEAR(p[2], -50.0 + 0.1 * p[0], 0.01);
        EXPECT_GE(p[0], 0.0);
        EXPECT_LE(p[0], 20.0);
    }
}

TEST_F(Scan, ColumnWithoutSurfaceWithinTheLimitIsAnError) {
    // The surface lies 50 mm down, below the 30 mm limit, so the scan ends with error 5.
    ASSERT_TRUE(scan(30));
    EXPECT_EQ(sim.read().ErrorNumber, 5);
    EXPECT_NE(std::string(sim.status.ErrorMessage).find("no surface"), std::string::npos);
    const auto stl = (sim.dir() / "none.stl").string();
    // A failed scan leaves nothing that can be saved.
    EXPECT_NE(drovoApiScanSaveToStlFile(stl.c_str()), 0);
}

} // namespace
