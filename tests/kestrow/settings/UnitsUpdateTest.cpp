/*
 * Checks UpdateUnits, which sets the KVX conversion factor from UnitSize (1.0 for millimeters,
 * 25.4 for inches) and returns the status and unit texts. When given a scan panel, it also
 * rewrites the panel's texts into the new unit.
 */
#include "kestrow/gcode/LocaleGuard.h"

#include "settings/UnitsUpdate.h"

#include "gcode/KVX.h"

#include <gtest/gtest.h>

namespace {

TEST(UnitsUpdateTest, switchesConversionAndTexts) {
    TKVX kvx;
    kvx.UnitSize = EuMillimeter;
    const UnitsDisplay mm = UpdateUnits(kvx, nullptr);
    EXPECT_EQ(kvx.UnitConversion, 1.0);
    EXPECT_EQ(mm.statusText, QStringLiteral("MILLIMETERS"));
    EXPECT_FALSE(mm.isDisplayInInches);
    EXPECT_EQ(mm.displayUnits, QStringLiteral(" mm"));
    EXPECT_EQ(mm.velocityUnits, QStringLiteral(" mm/min"));

    kvx.UnitSize = UsInches;
    const UnitsDisplay in = UpdateUnits(kvx, nullptr);
    EXPECT_EQ(kvx.UnitConversion, 25.4);
    EXPECT_EQ(in.statusText, QStringLiteral("INCHES"));
    EXPECT_TRUE(in.isDisplayInInches);
    EXPECT_EQ(in.displayUnits, QStringLiteral(" in"));
    EXPECT_EQ(in.velocityUnits, QStringLiteral(" in/min"));
}

TEST(UnitsUpdateTest, anOpenScanPanelKeepsItsPhysicalSizes) {
    LocaleGuard locale(LocaleGuard::point());
    TKVX kvx;
    kvx.UnitSize = UsInches;
    // The factor still holds 25.4 when the unit switches to millimeters, and the results are the
    // panel's inch texts multiplied by it.
    kvx.UnitConversion = 25.4;
    ScanPanelValues panel{QStringLiteral("5"),      QStringLiteral("2,5"), QStringLiteral("1"),
                          QStringLiteral("0.0325"), QStringLiteral(""),    QStringLiteral("100")};
    kvx.UnitSize = EuMillimeter;
    UpdateUnits(kvx, &panel);
    // 5 × 25.4 = 127. 2,5 is read despite the point locale and gives 63.5. 0.0325 × 25.4 = 0.8255,
    // the empty step becomes 0, and 100 × 25.4 = 2540.
    EXPECT_EQ(panel.limitX, QStringLiteral("127"));
    EXPECT_EQ(panel.limitY, QStringLiteral("63.5"));
    EXPECT_EQ(panel.stepSizeX, QStringLiteral("0.8255"));
    EXPECT_EQ(panel.stepSizeY, QStringLiteral("0"));
    EXPECT_EQ(panel.velocity, QStringLiteral("2540"));

    kvx.UnitSize = UsInches;
    UpdateUnits(kvx, &panel);
    // Switching back divides by 25.4, restoring 5 and turning the original 2,5 into 2.5 with the
    // locale's point.
    EXPECT_EQ(panel.limitX, QStringLiteral("5"));
    EXPECT_EQ(panel.limitY, QStringLiteral("2.5"));
}

} // namespace
