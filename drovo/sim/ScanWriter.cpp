/*
 * Turns a row-major grid of scan points into files. writeStl builds a whole binary STL in memory:
 * an 80-byte header, the triangle count and two triangles per grid cell. writeScanData formats one
 * text line per point. Both pass their buffer to writeWhole, which writes a temporary beside the
 * target, syncs it and renames it over the target, so a partly written file never takes the
 * target's name.
 */
#include "ScanWriter.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace drovo {

namespace {

void putFloat(std::vector<unsigned char> &out, float value) {
    unsigned char bytes[4];
    std::memcpy(bytes, &value, 4); // the STL format is little-endian, as is this machine
    out.insert(out.end(), bytes, bytes + 4);
}

// Each triangle is 50 bytes: the unit normal from the cross product of the edges a→b and a→c, then
// the three corners, all as floats, and then a zero two-byte attribute.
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
        // A triangle with repeated or collinear corners has a zero cross product, so it gets a
        // normal pointing straight up rather than a division by zero.
        nx = ny = 0;
        nz = 1;
    }
    for (double v : {nx, ny, nz, a.x, a.y, a.z, b.x, b.y, b.z, c.x, c.y, c.z})
        putFloat(out, float(v));
    out.push_back(0);
    out.push_back(0);
}

// The scan is written beside its file and renamed over it only once it is whole on disk: a full
// disk or a cut power leaves the previous file as it was, and a failure says why.
bool writeWhole(const std::string &path, const void *data, size_t size, std::string &error) {
    std::string temporary = path + ".XXXXXX";
    // mkostemp replaces the six X characters with a unique name and creates the file exclusively,
    // so the temporary never overwrites another file.
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    const auto fail = [&](int code) {
        error = "cannot write " + path + ": " + std::strerror(code);
        ::unlink(temporary.c_str());
        return false;
    };
    ::fchmod(fd, 0644);
    const char *at = static_cast<const char *>(data);
    size_t left = size;
    while (left > 0) {
        const ssize_t written = ::write(fd, at, left);
        if (written < 0 && errno == EINTR)
            continue;
        // A write that returns zero while bytes are still left is reported as a full disk.
        if (written <= 0) {
            const int code = written < 0 ? errno : ENOSPC;
            ::close(fd);
            return fail(code);
        }
        at += written;
        left -= size_t(written);
    }
    // The data is synced before the rename; otherwise a power cut could leave the target name on a
    // file whose data never reached the disk.
    if (::fsync(fd) != 0) {
        const int code = errno;
        ::close(fd);
        return fail(code);
    }
    if (::close(fd) != 0)
        return fail(errno);
    if (::rename(temporary.c_str(), path.c_str()) != 0)
        return fail(errno);
    return true;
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
    // There are two triangles per cell: a 3 by 2 grid has 2 cells, 4 triangles and 84 + 4 × 50 =
    // 284 bytes.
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
    return writeWhole(path, out.data(), out.size(), error);
}

bool ScanWriter::writeScanData(const std::string &path, std::string &error) const {
    // Only an empty scan is refused here; the points are written whatever the grid size.
    if (m_points.empty()) {
        error = "no scan to save";
        return false;
    }
    std::string text;
    char line[128];
    std::snprintf(line, sizeof line, "# drovo scan: %d columns x %d rows, X Y Z in mm from the scan origin\n",
                  m_columns, m_rows);
    text += line;
    for (const ScanPoint &p : m_points) {
        std::snprintf(line, sizeof line, "%.4f %.4f %.4f\n", p.x, p.y, p.z);
        text += line;
    }
    return writeWhole(path, text.data(), text.size(), error);
}

} // namespace drovo
