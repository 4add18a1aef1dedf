#pragma once

// The running parse state of a G-code file: the last value of every word (every word is modal
// here, the G number of the table is not), the extents seen so far and the preview's scale.

#include <QString>

#include <array>
#include <cstdint>

class TGValue {
public:
    // Marks an axis on which no extent has been seen yet.
    static constexpr double NoExtentMin = 500.0;
    static constexpr double NoExtentMax = -500.0;

    // Back to the state of a freshly loaded file; the drawing's own sizes stay, it recomputes them.
    void setDefaults();

    double G = 0;
    double X = 0;
    double x1 = 0;
    double xImage = 0;
    double MaxZoomX = 0;
    double axOffset = 0;
    double Y = 0;
    double y1 = 0;
    double yImage = 0;
    double MaxZoomY = 0;
    double ayOffset = 0;
    double Z = 0;
    double F = 0;
    double A = 0;
    double I = 0;
    double iImage = 0;
    std::array<double, 3> zeroOffset{};
    std::array<double, 3> MinTravel{NoExtentMin, NoExtentMin, NoExtentMin};
    std::array<double, 3> MaxTravel{NoExtentMax, NoExtentMax, NoExtentMax};
    std::array<double, 3> MinCut{NoExtentMin, NoExtentMin, NoExtentMin};
    std::array<double, 3> MaxCut{NoExtentMax, NoExtentMax, NoExtentMax};
    double J = 0;
    double jImage = 0;
    int32_t imageWidth = 0;
    int32_t imageHeight = 0;
    int32_t startline = 26;
    int32_t Aflag = 0;
    int32_t ZoomPercent = 100;
    QString Text;
    double lessY = 0;
    double moreX = 0;
};
