// A scan's STL read back: a sound binary STL opens, with its extents; the faults that make mesh
// tools refuse or misread a file are named; the height picture shows height as colour.

#include "machine/ScanSurface.h"

#include <QByteArray>
#include <QColor>
#include <QtEndian>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <vector>

namespace {

using V = std::array<float, 3>;

void putFloat(QByteArray &out, float value) {
    quint32 bits;
    std::memcpy(&bits, &value, 4);
    char bytes[4];
    qToLittleEndian(bits, bytes);
    out.append(bytes, 4);
}

// A binary STL of the given triangles, each with the normal its winding gives (or `normal`).
QByteArray stl(const std::vector<std::array<V, 3>> &triangles, std::optional<V> normal = std::nullopt,
               QByteArray header = "test surface") {
    QByteArray out = header.leftJustified(80, '\0', true);
    char count[4];
    qToLittleEndian(quint32(triangles.size()), count);
    out.append(count, 4);
    for (const auto &t : triangles) {
        V n = normal.value_or(V{});
        if (!normal) {
            const float ux = t[1][0] - t[0][0], uy = t[1][1] - t[0][1], uz = t[1][2] - t[0][2];
            const float vx = t[2][0] - t[0][0], vy = t[2][1] - t[0][1], vz = t[2][2] - t[0][2];
            n = {uy * vz - uz * vy, uz * vx - ux * vz, ux * vy - uy * vx};
            const float len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
            for (float &c : n)
                c /= len;
        }
        for (float f : n)
            putFloat(out, f);
        for (const V &v : t)
            for (float f : v)
                putFloat(out, f);
        out.append(2, '\0');
    }
    return out;
}

// A 10 by 10 square rising from Z -2 at X 0 to Z 3 at X 10, counter-clockwise from above.
const std::vector<std::array<V, 3>> Ramp{{{V{0, 0, -2}, V{10, 0, 3}, V{10, 10, 3}}},
                                         {{V{0, 0, -2}, V{10, 10, 3}, V{0, 10, -2}}}};

TEST(ScanSurfaceTest, ReadsASoundFileWithItsExtents) {
    const auto read = ScanSurface::fromBytes(stl(Ramp), QStringLiteral("ramp.stl"));
    const auto *surface = std::get_if<ScanSurface>(&read);
    ASSERT_NE(surface, nullptr) << std::get<QString>(read).toStdString();
    EXPECT_EQ(surface->triangleCount(), 2u);
    EXPECT_DOUBLE_EQ(surface->minX(), 0);
    EXPECT_DOUBLE_EQ(surface->maxY(), 10);
    EXPECT_DOUBLE_EQ(surface->minZ(), -2);
    EXPECT_DOUBLE_EQ(surface->maxZ(), 3);
}

TEST(ScanSurfaceTest, NamesTheFaultsThatMakeAFileUnsound) {
    QByteArray cut = stl(Ramp);
    cut.chop(7);
    QByteArray countTooHigh = stl(Ramp);
    qToLittleEndian(quint32(3), countTooHigh.data() + 80);
    QByteArray notANumber = stl(Ramp);
    // The first corner's Y of the first triangle.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::memcpy(notANumber.data() + 84 + 12 + 4, &nan, 4);
    struct Case {
        const char *name;
        QByteArray bytes;
        const char *reason;
    } cases[] = {
        {"Empty", QByteArray(), "is no STL file"},
        {"NoTriangles", stl({}), "holds no triangles"},
        {"Truncated", cut, "is incomplete"},
        {"CountBeyondTheData", countTooHigh, "is incomplete"},
        {"TextHeader", stl(Ramp, std::nullopt, "solid scan"), "text STL"},
        {"LongNormal", stl(Ramp, V{0, 0, 2}), "not of unit length"},
        {"NormalDown", stl(Ramp, V{0, 0, -1}), "disagrees with its corners"},
        {"NotANumber", notANumber, "not finite"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A name that holds a place marker is shown as it is, not filled in with a number.
        const auto read = ScanSurface::fromBytes(c.bytes, QStringLiteral("part%2.stl"));
        const auto *reason = std::get_if<QString>(&read);
        ASSERT_NE(reason, nullptr);
        EXPECT_TRUE(reason->contains(QLatin1String(c.reason))) << reason->toStdString();
        EXPECT_TRUE(reason->startsWith(QLatin1String("part%2.stl"))) << "the reason names the file";
    }
}

TEST(ScanSurfaceTest, PictureColoursHeightFromBlueLowToRedHighAndLeavesTheRestClear) {
    const auto read = ScanSurface::fromBytes(stl(Ramp), QStringLiteral("ramp.stl"));
    const QImage picture = std::get<ScanSurface>(read).picture(QSize(120, 60));
    ASSERT_EQ(picture.size(), QSize(120, 60));
    // The square fits the height: 60 pixels wide, centred; the sides stay clear.
    EXPECT_EQ(qAlpha(picture.pixel(5, 30)), 0);
    EXPECT_EQ(qAlpha(picture.pixel(114, 30)), 0);
    const QColor low = picture.pixelColor(32, 30);
    const QColor high = picture.pixelColor(88, 30);
    EXPECT_EQ(low.alpha(), 255);
    EXPECT_EQ(high.alpha(), 255);
    EXPECT_GT(low.blue(), low.red()) << "the low side is blue";
    EXPECT_GT(high.red(), high.blue()) << "the high side is red";
}

} // namespace
