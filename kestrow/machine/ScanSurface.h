#pragma once

// A scan's STL file read back: checked as binary STL that common mesh tools open (header, triangle
// count matching the file's size, finite numbers, unit normals that agree with each triangle's
// winding), its extents, and a shaded height picture of the surface seen from above.

#include <QImage>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

class ScanSurface {
public:
    using Vertex = std::array<float, 3>;
    struct Triangle {
        Vertex normal;
        std::array<Vertex, 3> corners;
    };

    // The surface, or why the file is no sound binary STL (the reason names the file).
    static std::variant<ScanSurface, QString> readStl(const QString &path);
    static std::variant<ScanSurface, QString> fromBytes(const QByteArray &bytes, const QString &name);

    const std::vector<Triangle> &triangles() const { return m_triangles; }
    std::uint32_t triangleCount() const { return static_cast<std::uint32_t>(m_triangles.size()); }
    double minX() const { return m_min[0]; }
    double maxX() const { return m_max[0]; }
    double minY() const { return m_min[1]; }
    double maxY() const { return m_max[1]; }
    double minZ() const { return m_min[2]; }
    double maxZ() const { return m_max[2]; }

    // The surface from above, X to the right and Y up, scaled to fit `size` with its proportions
    // kept; colour by height (blue low, red high), shaded by a light from the upper left.
    // Where no triangle lies the picture is transparent.
    QImage picture(QSize size) const;

private:
    std::vector<Triangle> m_triangles;
    std::array<double, 3> m_min{};
    std::array<double, 3> m_max{};
};
