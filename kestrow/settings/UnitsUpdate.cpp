/*
 * Switches the display unit between inches and millimetres. The six scan panel values are read as
 * millimetres using the old kvx.UnitConversion. The factor is then reset from kvx.UnitSize, and
 * the values are written back divided by the new factor, so each length keeps its physical size.
 * The returned UnitsDisplay carries the texts the caller shows.
 */
#include "settings/UnitsUpdate.h"

#include "settings/FloatText.h"

#include "gcode/KVX.h"
#include "gcode/NumberText.h"

#include <array>

UnitsDisplay UpdateUnits(TKVX &kvx, ScanPanelValues *scanPanel) {
    std::array<QString *, 6> fields{};
    std::array<double, 6> millimetres{};
    // All fields are parsed before UnitConversion is reassigned, so a parse that throws leaves kvx
    // as it was.
    if (scanPanel) {
        fields = {&scanPanel->limitX,    &scanPanel->limitY,    &scanPanel->limitZ,
                  &scanPanel->stepSizeX, &scanPanel->stepSizeY, &scanPanel->velocity};
        // Read in the unit they were typed in, before the conversion changes.
        for (std::size_t i = 0; i < fields.size(); ++i)
            millimetres[i] = getDouble(*fields[i], QStringLiteral("0")) * kvx.UnitConversion;
    }
    UnitsDisplay display;
    if (kvx.UnitSize == UsInches) {
        display.statusText = QStringLiteral("INCHES");
        kvx.UnitConversion = 25.4;
        display.isDisplayInInches = true;
        display.displayUnits = QStringLiteral(" in");
    } else {
        display.statusText = QStringLiteral("MILLIMETERS");
        kvx.UnitConversion = 1.0;
        display.isDisplayInInches = false;
        display.displayUnits = QStringLiteral(" mm");
    }
    display.velocityUnits = display.displayUnits + QStringLiteral("/min");
    if (scanPanel) {
        // Example: going from 25.4 to 1.0, a typed 2 becomes 50.8 mm and is shown as 50.8.
        for (std::size_t i = 0; i < fields.size(); ++i)
            *fields[i] = floatText(millimetres[i] / kvx.UnitConversion);
    }
    return display;
}
