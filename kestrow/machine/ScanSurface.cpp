/*
 * Reads a binary STL into triangles and their bounding box, and draws them as a shaded height map
 * seen from above. readStl opens the file and hands its bytes to fromBytes. fromBytes checks the
 * header size, the leading "solid", the triangle count against the file size, and each triangle's
 * numbers, normal length and winding. It refuses the whole file at the first failure, with a
 * message naming the file. picture rasterises every triangle into a per-pixel buffer that keeps
 * the highest Z, then colours each covered pixel by height and shades it from the slope of
 * neighbouring heights.
 */
#include "machine/ScanSurface.h"
#include "core/RegularFile.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// The binary STL layout is an 80-byte header, a 4-byte little-endian triangle count, then 50 bytes
// per triangle: 12 four-byte floats plus a 2-byte attribute count, which is never read.
constexpr qsizetype HeaderSize = 80;
constexpr qsizetype CountSize = 4;
constexpr qsizetype TriangleSize = 50;
// A written normal may carry float rounding; anything further off is no unit normal.
constexpr double NormalLengthTolerance = 1e-3;

// The four bytes are read as little-endian, so the host's byte order does not matter; memcpy then
// reinterprets the bits as an IEEE float without breaking aliasing rules.
float readFloat(const char *at) {
    quint32 bits = qFromLittleEndian<quint32>(at);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Returns (b−a)×(c−a), which points along the winding by the right-hand rule and whose length is
// twice the triangle's area: for corners (0,0,0), (1,0,0), (0,1,0) it gives (0,0,1), of length 1
// for an area of 0.5.
std::array<double, 3> cross(const ScanSurface::Triangle &t) {
    const auto &[a, b, c] = t.corners;
    const double ux = b[0] - a[0], uy = b[1] - a[1], uz = b[2] - a[2];
    const double vx = c[0] - a[0], vy = c[1] - a[1], vz = c[2] - a[2];
    return {uy * vz - uz * vy, uz * vx - ux * vz, ux * vy - uy * vx};
}

QRgb heightColour(double t, double light) {
    // Blue through cyan, green and yellow to red: the usual reading of a height map.
    t = std::clamp(t, 0.0, 1.0);
    static constexpr std::array<std::array<double, 3>, 5> stops{{
        {0.15, 0.25, 0.85},
        {0.10, 0.75, 0.90},
        {0.20, 0.80, 0.30},
        {0.95, 0.85, 0.20},
        {0.90, 0.25, 0.15},
    }};
    // For example, t = 0.6 gives scaled = 2.4, so i = 2 and f = 0.4: 60 % of stop 2 and 40 % of
    // stop 3. At t = 1, scaled is 4 and i is held to 3 with f = 1, which yields exactly the last
    // stop instead of reading past the array.
    const double scaled = t * (stops.size() - 1);
    const auto i = std::min<std::size_t>(static_cast<std::size_t>(scaled), stops.size() - 2);
    const double f = scaled - static_cast<double>(i);
    std::array<int, 3> rgb{};
    for (std::size_t k = 0; k < 3; ++k) {
        const double c = (stops[i][k] * (1 - f) + stops[i + 1][k] * f) * light;
        // `light` scales every channel, and the result is rounded and held to 0..255.
        rgb[k] = std::clamp(static_cast<int>(std::lround(c * 255)), 0, 255);
    }
    return qRgb(rgb[0], rgb[1], rgb[2]);
}

} // namespace

// A non-empty string from openForReading is the reason the file cannot be opened, and it is passed
// on with the path.
std::variant<ScanSurface, QString> ScanSurface::readStl(const QString &path) {
    QFile file(path);
    if (const QString why = RegularFile::openForReading(file); !why.isEmpty())
        return QStringLiteral("%1 cannot be read: %2").arg(path, why);
    return fromBytes(file.readAll(), path);
}

std::variant<ScanSurface, QString> ScanSurface::fromBytes(const QByteArray &bytes, const QString &name) {
    if (bytes.size() < HeaderSize + CountSize)
        return QStringLiteral("%1 is no STL file: it holds only %2 bytes")
            .arg(name, QString::number(bytes.size()));
    // Mesh tools take a file that starts with "solid" for text STL and then fail on the binary.
    if (bytes.startsWith("solid"))
        return QStringLiteral("%1 starts with \"solid\", which mesh tools read as text STL").arg(name);
    // The triangle count sits in bytes 80 to 83, right after the header.
    const quint32 count = qFromLittleEndian<quint32>(bytes.constData() + HeaderSize);
    // The sum is computed in 64 bits because count × 50 overflows 32 bits above about 86 million
    // triangles. Two triangles need 80 + 4 + 100 = 184 bytes, and any other size, including
    // trailing bytes, is refused.
    const qint64 expected = HeaderSize + CountSize + qint64(count) * TriangleSize;
    if (count == 0)
        return QStringLiteral("%1 holds no triangles").arg(name);
    if (bytes.size() != expected)
        return QStringLiteral("%1 is incomplete: %2 triangles need %3 bytes, the file has %4")
            .arg(name, QString::number(count), QString::number(expected), QString::number(bytes.size()));

    ScanSurface surface;
    // The exact-size check has already proved that `count` whole triangles are present in the
    // bytes.
    surface.m_triangles.reserve(count);
    constexpr double inf = std::numeric_limits<double>::infinity();
    // Bounds start at ±infinity, so the first corner read sets both the minimum and the maximum.
    surface.m_min = {inf, inf, inf};
    surface.m_max = {-inf, -inf, -inf};
    for (quint32 i = 0; i < count; ++i) {
        // Triangle i begins at byte 84 + 50·i; its normal is at offset 0 and its three corners at
        // offsets 12, 24 and 36.
        const char *at = bytes.constData() + HeaderSize + CountSize + qint64(i) * TriangleSize;
        Triangle t;
        for (int k = 0; k < 3; ++k)
            t.normal[k] = readFloat(at + 4 * k);
        for (int v = 0; v < 3; ++v)
            for (int k = 0; k < 3; ++k)
                t.corners[v][k] = readFloat(at + 12 + 12 * v + 4 * k);
        // All twelve numbers are checked, and a single NaN or infinity refuses the file; triangles
        // are counted from 1 in the message.
        const float *numbers[] = {&t.normal[0],     &t.normal[1],     &t.normal[2],     &t.corners[0][0],
                                  &t.corners[0][1], &t.corners[0][2], &t.corners[1][0], &t.corners[1][1],
                                  &t.corners[1][2], &t.corners[2][0], &t.corners[2][1], &t.corners[2][2]};
        if (std::any_of(std::begin(numbers), std::end(numbers),
                        [](const float *f) { return !std::isfinite(*f); }))
            return QStringLiteral("%1: triangle %2 holds a number that is not finite")
                .arg(name, QString::number(i + 1));
        // Normal lengths from 0.999 to 1.001 pass.
        const double length = std::hypot(t.normal[0], t.normal[1], t.normal[2]);
        if (std::abs(length - 1.0) > NormalLengthTolerance)
            return QStringLiteral("%1: the normal of triangle %2 is not of unit length")
                .arg(name, QString::number(i + 1));
        const auto n = cross(t);
        // area2 is twice the area, so the dot product divided by it is the cosine between the
        // written unit normal and the winding's direction. It must be at least 0.99, which is
        // within about 8 degrees.
        const double area2 = std::hypot(n[0], n[1], n[2]);
        // A triangle without area has no winding to agree with; any unit normal will do for it.
        if (area2 > 1e-12 && (n[0] * t.normal[0] + n[1] * t.normal[1] + n[2] * t.normal[2]) / area2 < 0.99)
            return QStringLiteral("%1: the normal of triangle %2 disagrees with its corners")
                .arg(name, QString::number(i + 1));
        // Only the corners feed the bounds; normals never do.
        for (const Vertex &v : t.corners)
            for (std::size_t k = 0; k < 3; ++k) {
                surface.m_min[k] = std::min(surface.m_min[k], double(v[k]));
                surface.m_max[k] = std::max(surface.m_max[k], double(v[k]));
            }
        surface.m_triangles.push_back(t);
    }
    return surface;
}

QImage ScanSurface::picture(QSize size) const {
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    // A surface with no extent in X or Y, such as one lying wholly in a vertical plane, leaves the
    // picture transparent. Writing `!(span > 0)` also rejects NaN.
    const double spanX = m_max[0] - m_min[0], spanY = m_max[1] - m_min[1];
    if (m_triangles.empty() || size.isEmpty() || !(spanX > 0) || !(spanY > 0))
        return image;
    // Dividing size − 1 by the span maps the largest coordinate onto the last pixel index. For a
    // 201×101 picture of a 100×100 mm surface, X allows 2 px/mm and Y allows 1, so scale is 1.
    const double scale = std::min((size.width() - 1) / spanX, (size.height() - 1) / spanY);
    // The offsets centre the drawing along the axis with room to spare; in that example offsetX =
    // (201 − 100) / 2 = 50.5 and offsetY = 0.5.
    const double offsetX = (size.width() - spanX * scale) / 2;
    const double offsetY = (size.height() - spanY * scale) / 2;
    const double spanZ = m_max[2] - m_min[2];
    // The light comes from the upper left and somewhat above, so slopes read as relief.
    const double lx = -0.5, ly = 0.5, lz = 0.7071;

    const auto width = static_cast<std::size_t>(size.width());
    constexpr double none = -std::numeric_limits<double>::infinity();
    // There is one height per pixel, and −infinity marks a pixel that no triangle covers.
    std::vector<double> depth(width * static_cast<std::size_t>(size.height()), none);
    for (const Triangle &t : m_triangles) {
        std::array<double, 3> px{}, py{};
        for (int v = 0; v < 3; ++v) {
            px[v] = offsetX + (t.corners[v][0] - m_min[0]) * scale;
            // Y grows upwards on the table, downwards in a picture.
            py[v] = size.height() - 1 - (offsetY + (t.corners[v][1] - m_min[1]) * scale);
        }
        // This is twice the signed area in pixels. Dividing the weights below by it makes them
        // positive inside the triangle for either winding. A triangle seen edge-on from above,
        // such as a vertical wall, has none and is skipped, which also avoids a division by zero.
        const double area = (px[1] - px[0]) * (py[2] - py[0]) - (px[2] - px[0]) * (py[1] - py[0]);
        if (std::abs(area) < 1e-12)
            continue;
        // The triangle's pixel bounding box is clipped to the picture so that no index falls
        // outside the buffer.
        const int x0 = std::max(0, static_cast<int>(std::floor(*std::min_element(px.begin(), px.end()))));
        const int x1 =
            std::min(size.width() - 1, static_cast<int>(std::ceil(*std::max_element(px.begin(), px.end()))));
        const int y0 = std::max(0, static_cast<int>(std::floor(*std::min_element(py.begin(), py.end()))));
        const int y1 =
            std::min(size.height() - 1, static_cast<int>(std::ceil(*std::max_element(py.begin(), py.end()))));
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                // Each pixel is tested at its centre.
                const double cx = x + 0.5, cy = y + 0.5;
                // These are barycentric weights, each a sub-triangle's area over the whole. All
                // three at or above a tiny negative tolerance mean inside, so pixels on an edge
                // shared by two triangles are not lost between them.
                const double w0 = ((px[1] - cx) * (py[2] - cy) - (px[2] - cx) * (py[1] - cy)) / area;
                const double w1 = ((px[2] - cx) * (py[0] - cy) - (px[0] - cx) * (py[2] - cy)) / area;
                const double w2 = 1 - w0 - w1;
                constexpr double edge = -1e-9;
                if (w0 < edge || w1 < edge || w2 < edge)
                    continue;
                // The height is interpolated from the corners. Keeping the maximum means that
                // where triangles overlap seen from above, the topmost one is drawn.
                const double z = w0 * t.corners[0][2] + w1 * t.corners[1][2] + w2 * t.corners[2][2];
                double &seen = depth[static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x)];
                seen = std::max(seen, z);
            }
    }
    // Shaded from the slope of the drawn heights rather than each triangle's own normal, so a fine
    // scan reads as one smooth surface instead of a field of facets.
    auto heightAt = [&](int x, int y, double fallback) {
        // Outside the picture, or over an uncovered pixel, the caller's fallback is returned. At
        // an edge, the missing neighbour then counts as the pixel's own height, so the slope there
        // comes from one side only.
        if (x < 0 || y < 0 || x >= size.width() || y >= size.height())
            return fallback;
        const double z = depth[static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x)];
        return z == none ? fallback : z;
    };
    for (int y = 0; y < size.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            const double z = heightAt(x, y, none);
            if (z == none)
                continue;
            // Neighbours two pixels apart lie 2/scale mm apart, so multiplying by scale/2 gives a
            // slope in mm per mm. At 2 px/mm, a 1 mm rise across the two neighbours gives a slope
            // of 1, which is 45 degrees.
            const double dzdx = (heightAt(x + 1, y, z) - heightAt(x - 1, y, z)) * scale / 2;
            // The sign is flipped because picture rows grow downwards while table Y grows upwards.
            const double dzdy = -(heightAt(x, y + 1, z) - heightAt(x, y - 1, z)) * scale / 2;
            // The surface normal is (−dzdx, −dzdy, 1) normalised, and lit is its dot product with
            // the nearly unit light direction; a flat area gets 0.7071.
            const double length = std::sqrt(dzdx * dzdx + dzdy * dzdy + 1);
            const double lit = (-dzdx * lx - dzdy * ly + lz) / length;
            // Brightness runs from 0.35 for faces turned from the light up to 1, so a flat area
            // shows at about 0.81. When every point has the same height, the colour is taken from
            // the middle of the scale.
            line[x] =
                heightColour(spanZ > 0 ? (z - m_min[2]) / spanZ : 0.5, 0.35 + 0.65 * std::max(0.0, lit));
        }
    }
    return image;
}
