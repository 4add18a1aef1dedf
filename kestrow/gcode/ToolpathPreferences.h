#pragma once

// What the preview reads from the operator's preferences at every pass: the two drawing colours
// and the grid spacing with the unit it is stored in.

#include "gcode/UnitSize.h"

#include <QColor>

#include <cstdint>

struct ToolpathPreferences {
    // The preferences keep colours as blue, green and red bytes from high to low.
    static QColor fromStoredColor(int32_t stored) {
        return QColor(stored & 0xFF, (stored >> 8) & 0xFF, (stored >> 16) & 0xFF);
    }

    QColor ColorLine = fromStoredColor(0x000080);
    QColor ColorArc = fromStoredColor(0x008080);
    // In DefaultUnit.
    double GridLineSpacing = 1.0;
    TUnitSize DefaultUnit = UsInches;
};
