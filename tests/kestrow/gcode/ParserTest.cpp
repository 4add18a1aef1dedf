#include "kestrow/gcode/LocaleGuard.h"

#include "gcode/KVX.h"
#include "gcode/Parser.h"
#include "gcode/Utils.h"

#include <gtest/gtest.h>

#include <numbers>

namespace {

TEST(ParserTest, getEndPointFindsTheFirstWord) {
    const struct {
        const char *text;
        int end;
    } cases[] = {
        {"G1 X2", 3},      // up to and with the blank
        {"G1X1.5Y-2", 2},  // a letter at position 3 ends the word
        {"X1.5Y2", 4},     //
        {"X 1.5", 5},      // a blank at position 2 does not end the word
        {"XY1", 3},        // nor does a letter at position 2: the word is XY1
        {"G00 X1", 4},     //
        {"X1", 2},         // short words end at their length
        {"X", 1},          //
        {"", 0},           //
        {"   G1 X2  ", 3}, // measured on the trimmed text
        {"X1(move)", 2},   // a parenthesis ends the word
        {"X10)", 3},       //
        {"X1;cut", 2},     // so does a semicolon
        {"X;cut", 1},      // even right after the letter: the rest is a comment
        {"N10G1", 3},      //
        {"%", 1},          //
    };
    TParser parser;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parser.getEndPoint(QString::fromLatin1(c.text)), c.end);
    }
}

TEST(ParserTest, MoveToNextGcodeKeepsTheRightPart) {
    TParser parser;
    EXPECT_EQ(parser.MoveToNextGcode(QStringLiteral("G1 X2"), 3), QStringLiteral("X2"));
    EXPECT_EQ(parser.MoveToNextGcode(QStringLiteral("G1 X2"), 0), QStringLiteral("G1 X2"));
    EXPECT_EQ(parser.MoveToNextGcode(QStringLiteral("G1 X2"), 5), QString());
    EXPECT_EQ(parser.MoveToNextGcode(QStringLiteral("G1"), 9), QString());
}

TEST(UtilsTest, CANON_ANGLEIsCounterClockwiseFromPlusX) {
    const double pi = std::numbers::pi;
    const struct {
        const char *name;
        double px, py, angle;
    } cases[] = {
        {"right", 1, 0, 0},
        {"up", 0, 1, pi / 2},
        {"left", -1, 0, pi},
        {"down", 0, -1, 3 * pi / 2},
        {"lower right", 1, -1, 7 * pi / 4},
        {"upper left", -1, 1, 3 * pi / 4},
        {"lower left", -1, -1, 5 * pi / 4},
        {"centre itself", 0, 0, pi / 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(TUtils::CANON_ANGLE(0, 0, c.px, c.py), c.angle, 1e-12);
        // The angle depends only on the offset from the centre.
        EXPECT_NEAR(TUtils::CANON_ANGLE(10, -5, 10 + c.px, -5 + c.py), c.angle, 1e-12);
    }
}

TEST(UtilsTest, Distance2d) {
    EXPECT_DOUBLE_EQ(TUtils::Distance2d(0, 0, 3, 4), 5);
    EXPECT_DOUBLE_EQ(TUtils::Distance2d(1, 1, 1, 1), 0);
    EXPECT_DOUBLE_EQ(TUtils::Distance2d(-1, 2, 2, -2), 5);
}

TEST(KVXTest, FormatAxisWritesFixedDecimalsWithTheLocaleSeparator) {
    {
        LocaleGuard locale(LocaleGuard::point());
        EXPECT_EQ(TKVX::FormatAxis(1.5, AxisText::Display), QStringLiteral("1.500"));
        EXPECT_EQ(TKVX::FormatAxis(1.5, AxisText::Full), QStringLiteral("1.50000000"));
        EXPECT_EQ(TKVX::FormatAxis(-0.25, AxisText::Display), QStringLiteral("-0.250"));
        // No thousands separator, no padding.
        EXPECT_EQ(TKVX::FormatAxis(12345.5, AxisText::Display), QStringLiteral("12345.500"));
    }
    LocaleGuard locale(LocaleGuard::comma());
    EXPECT_EQ(TKVX::FormatAxis(1.5, AxisText::Display), QStringLiteral("1,500"));
    EXPECT_EQ(TKVX::FormatAxis(12345.5, AxisText::Full), QStringLiteral("12345,50000000"));
}

TEST(KVXTest, FormatXyzaShowsADisplayUnitAndAOnlyWhenSet) {
    LocaleGuard locale(LocaleGuard::point());
    TKVX kvx;
    kvx.UnitSize = EuMillimeter;
    kvx.UnitConversion = 1.0;
    EXPECT_EQ(kvx.FormatXyza({1, 2, 3, 0}, AxisText::Display), QStringLiteral("X=1.000 Y=2.000 Z=3.000"));
    EXPECT_EQ(kvx.FormatXyza({1, 2, 3, 90}, AxisText::Display),
              QStringLiteral("X=1.000 Y=2.000 Z=3.000 A=90.000"));

    // In inches the lengths are divided for display; A stays in degrees; the full text is unconverted.
    kvx.UnitSize = UsInches;
    kvx.UnitConversion = 25.4;
    EXPECT_EQ(kvx.FormatXyza({25.4, 50.8, -12.7, 45}, AxisText::Display),
              QStringLiteral("X=1.000 Y=2.000 Z=-0.500 A=45.000"));
    EXPECT_EQ(kvx.FormatXyz({25.4, 0, 0, 0}, AxisText::Full),
              QStringLiteral("X=25.40000000 Y=0.00000000 Z=0.00000000"));
}

TEST(KVXTest, GlobalInstanceIsCreatedOnceAndFreed) {
    TKVX::releaseGlobal();
    EXPECT_EQ(TKVX::global(), nullptr);
    TKVX &first = TKVX::ensureGlobal();
    EXPECT_EQ(&TKVX::ensureGlobal(), &first);
    TKVX::releaseGlobal();
    EXPECT_EQ(TKVX::global(), nullptr);
}

} // namespace
