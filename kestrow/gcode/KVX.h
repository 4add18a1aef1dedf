#pragma once

// The program-wide unit of display and the position texts built from it. Positions stay in
// millimetres everywhere; they are divided by UnitConversion only to be shown.

#include "gcode/Parser.h"
#include "gcode/UnitSize.h"
#include "gcode/Utils.h"

#include "core/GlobalObjects.h"

#include <QString>

#include <memory>

// Whether a position text is for the eye (3 decimals, in the display unit) or kept for later
// (8 decimals, millimetres as held).
enum class AxisText { Display, Full };

class TKVX {
public:
    // The one shared instance: whichever of the preview and the controller object comes first
    // creates it, the preview frees it.
    static TKVX *global();
    static TKVX &ensureGlobal();
    static void releaseGlobal();

    static QString FormatAxis(double value, AxisText text);
    QString FormatAxis(int AxisNumber, const TAxes &pPosition, AxisText text) const;
    // "X=" x " Y=" y " Z=" z
    QString FormatXyz(const TAxes &parAxes, AxisText text) const;
    // FormatXyz, then " A=" a unless A is exactly 0.
    QString FormatXyza(const TAxes &parAxes, AxisText text) const;

    TParser Parser;
    double UnitConversion = 25.4;
    TUnitSize UnitSize = UsInches;
    TUtils Utils;

private:
    static std::unique_ptr<TKVX> s_global;
};
