#include "ScanWriter.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

namespace drovo {

namespace {

struct FileCloser {
    void operator()(std::FILE *f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

void putFloat(std::vector<unsigned char> &out, float value) {
    unsigned char bytes[4];
    std::memcpy(bytes, &value, 4); // the STL format is little-endian, as is this machine
    out.insert(out.end(), bytes, bytes + 4);
}

void putTriangle(std::vector<unsigned char> &out, const ScanPoint &a, const ScanPoint &b,
                 const ScanPoint &c) {
    const double ux = b.x - a.x, uy = b.y - a.y, uz = b.z - a.z;
    const double vx = c.x - a.x, vy = c.y - a.y, vz = c.z - a.z;
    double nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
    const double len = std::sqrt(nx * nx + ny * ny + nz * nz);
    if (len > 0) {
        nx /= len;
        ny /= len;
        nz /= len;
    } else {
        nx = ny = 0;
        nz = 1;
    }
    for (double v : {nx, ny, nz, a.x, a.y, a.z, b.x, b.y, b.z, c.x, c.y, c.z})
        putFloat(out, float(v));
    out.push_back(0);
    out.push_back(0);
}

} // namespace

ScanWriter::ScanWriter(std::vector<ScanPoint> points, int columns, int rows)
    : m_points(std::move(points))
    , m_columns(columns)
    , m_rows(rows) {}

bool ScanWriter::writeStl(const std::string &path, std::string &error) const {
    if (m_columns < 2 || m_rows < 2 || m_points.size() != size_t(m_columns) * size_t(m_rows)) {
        error = "no complete scan to save";
        return false;
    }
    std::vector<unsigned char> out(80, 0);
    const char title[] = "drovo scan height field";
    std::memcpy(out.data(), title, sizeof title - 1);
    const uint32_t count = uint32_t((m_columns - 1) * (m_rows - 1) * 2);
    unsigned char countBytes[4];
    std::memcpy(countBytes, &count, 4);
    out.insert(out.end(), countBytes, countBytes + 4);
    auto at = [&](int c, int r) -> const ScanPoint & {
        return m_points[size_t(r) * size_t(m_columns) + size_t(c)];
    };
    for (int r = 0; r + 1 < m_rows; ++r)
        for (int c = 0; c + 1 < m_columns; ++c) {
            // Counter-clockwise seen from above, so the normals point up out of the surface.
            putTriangle(out, at(c, r), at(c + 1, r), at(c + 1, r + 1));
            putTriangle(out, at(c, r), at(c + 1, r + 1), at(c, r + 1));
        }
    File f(std::fopen(path.c_str(), "wb"));
    if (!f || std::fwrite(out.data(), 1, out.size(), f.get()) != out.size() ||
        std::fclose(f.release()) != 0) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

bool ScanWriter::writeScanData(const std::string &path, std::string &error) const {
    if (m_points.empty()) {
        error = "no scan to save";
        return false;
    }
    File f(std::fopen(path.c_str(), "w"));
    if (!f) {
        error = "cannot write " + path;
        return false;
    }
    std::fprintf(f.get(), "# drovo scan: %d columns x %d rows, X Y Z in mm from the scan origin\n", m_columns,
                 m_rows);
    for (const ScanPoint &p : m_points)
        std::fprintf(f.get(), "%.4f %.4f %.4f\n", p.x, p.y, p.z);
    if (std::fclose(f.release()) != 0) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

} // namespace drovo
