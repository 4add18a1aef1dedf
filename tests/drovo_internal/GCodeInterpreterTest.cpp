/*
 * Tests the G-code interpreter on its own, before any planning. Each case runs a short text
 * through GCodeInterpreter::run and checks the ProgramSteps it emits, or the line and message it
 * refuses with. End points are read from the last Move step. Arcs are checked by walking their
 * chord ends around the expected centre. Numbers are compared against strtod, and coordinate words
 * against a limit of a million millimetres applied after the unit.
 */
#include "GCodeInterpreter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace drovo {
namespace {

// Runs the text through a fresh interpreter and records a test failure with the line and message
// if it is refused. The steps are returned whatever the outcome, so a refused case goes on to fail
// on its end point as well.
std::vector<ProgramStep> interpret(const std::string &text) {
    GCodeInterpreter interpreter;
    std::vector<ProgramStep> steps;
    EXPECT_TRUE(interpreter.run(text, steps))
        << "line " << interpreter.errorLine() << ": " << interpreter.error();
    return steps;
}

// Scans backwards for the last Move, so trailing outputs, pauses and other non-move steps don't
// hide the end point. With no move at all it returns a value-initialised array, that is, all
// zeros.
std::array<double, 4> endOf(const std::vector<ProgramStep> &steps) {
    for (auto it = steps.rbegin(); it != steps.rend(); ++it)
        if (it->kind == StepKind::Move)
            return it->end;
    return {};
}

struct EndCase {
    const char *name;
    const char *text;
    std::array<double, 4> end;
};

// Worked cases: under G20, X1 becomes 25.4 and Y2 becomes 50.8, while A stays at 90. Under G91, X5
// twice reaches 10 and Y-2 reaches -2, then G90 Y1 puts Y at 1. After G0 X10 and G92 X0, the point
// reads 0 there, so X5 ends at 15.
TEST(GCodeInterpreter, ModalWordsAndUnitsGiveTheRightEndPoint) {
    const EndCase cases[] = {
        {"absolute millimetres", "G21 G90\nG0 X10 Y20 Z-3\n", {10, 20, -3, 0}},
        {"inches scale linear axes, not A", "G20\nG0 X1 Y2 A90\n", {25.4, 50.8, 0, 90}},
        {"incremental adds up", "G91\nG0 X5\nX5 Y-2\nG90 Y1\n", {10, 1, 0, 0}},
        {"modal motion carries on", "G1 F100 X1\nY2\nZ3\n", {1, 2, 3, 0}},
        {"case, spaces, N words, comments", "n10 g1 f 100 x 4 (go) y5 ; rest\n", {4, 5, 0, 0}},
        {"percent lines and nested comments", "%\n(outer (inner) text)\nG0 X7\n%\n", {7, 0, 0, 0}},
        {"leading plus and bare decimals", "G0 X+.5 Y-.25\n", {0.5, -0.25, 0, 0}},
        {"G92 shifts the coordinates", "G0 X10\nG92 X0\nG0 X5\n", {15, 0, 0, 0}},
        {"nothing after M30 runs", "G0 X1\nM30\nG0 X99\n", {1, 0, 0, 0}},
        {"CRLF line ends", "G0 X3\r\nG0 Y4\r\n", {3, 4, 0, 0}},
    };
    // Each case runs in a fresh interpreter, so no modal state carries from one case into the
    // next.
    for (const EndCase &c : cases) {
        SCOPED_TRACE(c.name);
        const auto end = endOf(interpret(c.text));
        for (int a = 0; a < 4; ++a)
            EXPECT_NEAR(end[a], c.end[a], 1e-9) << "axis " << a;
    }
}

// Each number is read as the A word of a rapid move, and its end must equal exactly what strtod
// makes of the same text.
TEST(GCodeInterpreter, NumbersReadAsTheirDecimalValue) {
    const char *numbers[] = {"1",
                             "-2.5",
                             ".5",
                             "5.",
                             "+3",
                             "0.000123456789",
                             "-0.0001",
                             "600.0000",
                             "123456.789012",
                             "007",
                             "-.75",
                             "12345678901234567890.5",
                             "0.12345678901234567890123"};
    // Read through A, the one axis whose words have no limit: X, Y and Z stop at a million mm.
    for (const char *n : numbers) {
        SCOPED_TRACE(n);
        const auto end = endOf(interpret(std::string("G0 A") + n + "\n"));
        // Exact equality: the interpreter must round as strtod does, even for the 20-digit integer
        // part and the 23-digit fraction.
        EXPECT_EQ(end[3], std::strtod(n, nullptr));
    }
    // E is a word of its own, never an exponent: "X1E5" is X1 followed by an unknown word.
    GCodeInterpreter interpreter;
    std::vector<ProgramStep> steps;
    EXPECT_FALSE(interpreter.run("G0 X1E5\n", steps));
    // The refusal must name the offending letter, not merely fail.
    EXPECT_NE(interpreter.error().find("E"), std::string::npos);
}

// One arc, given by its G-code, with the circle and signed angle its chords must trace.
struct ArcCase {
    const char *name;
    const char *text;
    std::array<double, 2> centre; // of the arc in its plane (first, second axis)
    double radius;
    double sweep; // radians, signed: counter-clockwise positive
};

// Worked R case: from (10,0) to (0,10) with R10, the short clockwise way turns about (10,10)
// through -pi/2. R-10 takes centre (0,0) and goes clockwise through -3pi/2. In the G91.1 case, I10
// J0 from (20,20) gives centre (30,20), the same centre that G90.1 states as I30 J20.
TEST(GCodeInterpreter, ArcsFollowTheirCentreAndDirection) {
    const double pi = 3.14159265358979323846;
    const ArcCase cases[] = {
        {"G2 by I J, quarter", "G1 F100 X10\nG2 X0 Y-10 I-10 J0\n", {0, 0}, 10, -pi / 2},
        {"G3 by I J, quarter", "G1 F100 X10\nG3 X0 Y10 I-10 J0\n", {0, 0}, 10, pi / 2},
        {"G2 R+ takes the short way", "G1 F100 X10\nG2 X0 Y10 R10\n", {10, 10}, 10, -pi / 2},
        {"G2 R- takes the long way", "G1 F100 X10\nG2 X0 Y10 R-10\n", {0, 0}, 10, -3 * pi / 2},
        {"G3 R+ short", "G1 F100 X10\nG3 X0 Y10 R10\n", {0, 0}, 10, pi / 2},
        {"full circle by I J", "G1 F100 X10\nG3 X10 Y0 I-10 J0\n", {0, 0}, 10, 2 * pi},
        {"G91.1 default: I J relative", "G1 F100 X20 Y20\nG2 X30 Y30 I10 J0\n", {30, 20}, 10, -pi / 2},
        {"G90.1: I J absolute", "G90.1\nG1 F100 X20 Y20\nG2 X30 Y30 I30 J20\n", {30, 20}, 10, -pi / 2},
    };
    for (const ArcCase &c : cases) {
        SCOPED_TRACE(c.name);
        const auto steps = interpret(c.text);
        // The chords run from the first move's end around the centre.
        std::array<double, 4> from = steps.front().end;
        double swept = 0, length = 0;
        for (size_t i = 1; i < steps.size(); ++i) {
            const auto &p = steps[i].end;
            EXPECT_NEAR(std::hypot(p[0] - c.centre[0], p[1] - c.centre[1]), c.radius, 1e-6);
            // Each chord's angle is a difference of atan2 values folded into [-pi, pi] by
            // remainder, so crossing the seam at ±pi adds no false turn. Summing the chords gives
            // the signed sweep, which reaches 2pi for the full circle.
            const double a0 = std::atan2(from[1] - c.centre[1], from[0] - c.centre[0]);
            double d = std::atan2(p[1] - c.centre[1], p[0] - c.centre[0]) - a0;
            d = std::remainder(d, 2 * pi);
            swept += d;
            length += std::hypot(p[0] - from[0], p[1] - from[1]);
            from = p;
        }
        EXPECT_NEAR(swept, c.sweep, 1e-6);
        // Chords stay within the tolerance: their total is just short of the arc length.
        EXPECT_LE(length, std::abs(c.sweep) * c.radius + 1e-9);
        // At most 0.1% short of the true arc length.
        EXPECT_GE(length, std::abs(c.sweep) * c.radius * 0.999);
    }
}

// From (10,0) counter-clockwise to (-10,0) is a half circle while Z falls by 5, so the step at the
// middle index should sit near -2.5. The 0.2 margin allows for which chord lands there, counting
// the leading G1.
TEST(GCodeInterpreter, HelixAndOtherPlanes) {
    auto steps = interpret("G1 F100 X10\nG3 X-10 Y0 Z-5 I-10 J0\n");
    EXPECT_NEAR(steps.back().end[2], -5, 1e-9);
    EXPECT_NEAR(steps[steps.size() / 2].end[2], -2.5, 0.2) << "Z descends evenly along the helix";
    steps = interpret("G18\nG1 F100 X10\nG2 X0 Z10 I-10 K0\n");
    for (const auto &s : steps)
        EXPECT_NEAR(s.end[1], 0, 1e-12) << "an XZ arc never moves Y";
    EXPECT_NEAR(steps.back().end[2], 10, 1e-9);
}

TEST(GCodeInterpreter, WaitsOutputsAndDwellsBecomeSteps) {
    const auto steps = interpret("M3\nG4 P2.5\nG0 X1\nM5\nM6 T4\nM0\nM30\n");
    std::vector<StepKind> kinds;
    for (const auto &s : steps)
        kinds.push_back(s.kind);
    const std::vector<StepKind> expected = {StepKind::Output, StepKind::Dwell,      StepKind::Move,
                                            StepKind::Output, StepKind::ToolChange, StepKind::Pause};
    EXPECT_EQ(kinds, expected);
    EXPECT_EQ(steps[1].feed, 2.5);
    EXPECT_EQ(steps[4].feed, 4);
    EXPECT_EQ(steps[4].line, 5);
}

struct ErrorCase {
    const char *name;
    const char *text;
    int line;
};

TEST(GCodeInterpreter, ErrorsNameTheirLine) {
    const ErrorCase cases[] = {
        {"arc end off the circle", "G0 X0\nG2 X10 Y0 I3 J0 F100\n", 2},
        {"R too small", "\nG2 X10 R4 F100\n", 2},
        {"R arc to its own start", "G2 X0 Y0 R4 F100\n", 1},
        {"arc without centre", "G1 F10\nG2 X10\n", 2},
        {"feed missing", "G1 X1\n", 1},
        {"unknown letter", "G0 X1\nG0 B2\n", 2},
        {"letter without number", "G0 X\n", 1},
        {"infinite number", "G0 Xinf\n", 1},
        {"stray character", "G0 X1 #5\n", 1},
        {"canned cycle without its retract plane", "G81 X0 Y0 Z-1 F100\n", 1},
        {"negative dwell", "G4 P-1\n", 1},
        {"a sender's command", "G0 X1\n$H\n", 2},
        {"a laser's code", "G21\nM106 S255\n", 2},
    };
    for (const ErrorCase &c : cases) {
        SCOPED_TRACE(c.name);
        GCodeInterpreter interpreter;
        std::vector<ProgramStep> steps;
        EXPECT_FALSE(interpreter.run(c.text, steps));
        // The reported line is counted from 1, including blank lines.
        EXPECT_EQ(interpreter.errorLine(), c.line) << interpreter.error();
        EXPECT_FALSE(interpreter.error().empty());
    }
}

// A refused line says what it is, not which character stopped the reading: a file written for a
// GRBL sender or a laser is one for another machine, and a mistyped number is no number.
TEST(GCodeInterpreter, RefusedLinesSayWhatTheyAre) {
    const struct {
        const char *text;
        const char *error;
    } cases[] = {
        {"G21\n$H\n", "\"$H\" is a command for a GRBL sender, not G-code this controller runs"},
        {"$$ ; settings\n", "\"$$\" is a command for a GRBL sender, not G-code this controller runs"},
        {"M107\n", "M107 switches a laser or a fan, which this router does not have"},
        {"G1 X1.2.3 F100\n", "\"X1.2.3\" is not a number"},
    };
    // Messages are compared whole, so any change of wording fails here.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        GCodeInterpreter interpreter;
        std::vector<ProgramStep> steps;
        EXPECT_FALSE(interpreter.run(c.text, steps));
        EXPECT_EQ(interpreter.error(), c.error);
    }
}

// A word of 200 nines once compiled to an extent of "inf" and a negative duration. Coordinates
// are refused beyond a million millimetres after the unit is applied; A and N are not limited.
TEST(GCodeInterpreter, CoordinatesBeyondAnyMachinesReachAreRefusedWithTheirLine) {
    const std::string nines(200, '9');
    const struct {
        const char *name;
        std::string text;
        int errorLine; // 0: accepted
    } cases[] = {
        {"X of 200 nines", "G0 X1\nG0 X" + nines + "\n", 2},
        {"Y negative beyond", "G0 Y-1000000.001\n", 1},
        {"Z at the limit", "G0 Z-1000000\n", 0},
        {"limit in inches", "G20\nG0 X39370\n", 0},
        {"beyond in inches", "G20\nG0 X39371\n", 2},
        {"unit switch later on the same line", "G0 X39371 G20\n", 1},
        {"I", "G1 F100\nG2 X0 Y0 I2000000 J0\n", 2},
        {"J", "G1 F100\nG2 X0 Y0 I0 J-2000000\n", 2},
        {"K", "G18 G1 F100\nG2 X0 Z0 K2000000\n", 2},
        {"R", "G1 F100\nG2 X1 Y0 R2000000\n", 2},
        {"A turns on without limit", "G0 A1000000000\n", 0},
        {"line number", "N" + nines + " G0 X1\n", 0},
        {"G92 takes no unlimited word either", "G92 X2000000\n", 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        GCodeInterpreter interpreter;
        std::vector<ProgramStep> steps;
        const bool ok = interpreter.run(c.text, steps);
        // Accepted cases are checked only for success, not for where they end.
        if (c.errorLine == 0) {
            EXPECT_TRUE(ok) << interpreter.error();
            continue;
        }
        EXPECT_FALSE(ok);
        EXPECT_EQ(interpreter.errorLine(), c.errorLine);
        // Every refusal here must state the limit in millimetres, whichever word or unit it came
        // from.
        EXPECT_NE(interpreter.error().find("beyond 1000000 mm"), std::string::npos) << interpreter.error();
    }
}

} // namespace
} // namespace drovo
