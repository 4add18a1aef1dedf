#pragma once

#include <string>
#include <vector>

namespace drovo {

struct ScanPoint {
    double x = 0, y = 0, z = 0;
};

// Writes a finished raster scan: a binary STL of the height field (two triangles per grid cell)
// and the measured points as text. The grid is `columns` points along X by `rows` along Y,
// stored row by row. Each file is written beside itself and renamed into place once whole on
// disk: a failure leaves the previous file as it was and says why.
class ScanWriter {
public:
    ScanWriter(std::vector<ScanPoint> points, int columns, int rows);

    bool writeStl(const std::string &path, std::string &error) const;
    bool writeScanData(const std::string &path, std::string &error) const;

private:
    std::vector<ScanPoint> m_points;
    int m_columns, m_rows;
};

} // namespace drovo
