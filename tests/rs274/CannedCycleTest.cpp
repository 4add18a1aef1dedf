// Canned drilling cycles as the interpreter expands them: the moves of each cycle, the retract
// rules (G98 to where the series started, G99 to R), repeats, incremental holes, pecks, and the
// refusals that name what is wrong. And the radius arcs posts round to three decimals.

#include "rs274/Interpreter.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using rs274::Interpreter;
using rs274::Move;
using rs274::Words;

// The words of one line written as "G81 X1 Y2 Z-3 R1 F100".
Words wordsOf(const std::string &line) {
    Words w;
    w.clear();
    const char *p = line.c_str();
    while (*p) {
        if (std::isspace(static_cast<unsigned char>(*p))) {
            ++p;
            continue;
        }
        const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(*p++)));
        char *end = nullptr;
        const double value = std::strtod(p, &end);
        p = end;
        switch (letter) {
        case 'G':
            w.addG(value);
            break;
        case 'M':
            w.addM(value);
            break;
        case 'X':
        case 'Y':
        case 'Z':
            w.axis[static_cast<std::size_t>(letter - 'X')] = value;
            w.hasAxis[static_cast<std::size_t>(letter - 'X')] = true;
            break;
        case 'A':
            w.axis[3] = value;
            w.hasAxis[3] = true;
            break;
        case 'I':
        case 'J':
        case 'K':
            w.ijk[static_cast<std::size_t>(letter - 'I')] = value;
            w.hasIjk[static_cast<std::size_t>(letter - 'I')] = true;
            break;
        case 'R':
            w.r = value, w.hasR = true;
            break;
        case 'F':
            w.f = value, w.hasF = true;
            break;
        case 'P':
            w.p = value, w.hasP = true;
            break;
        case 'Q':
            w.q = value, w.hasQ = true;
            break;
        case 'L':
            w.l = value, w.hasL = true;
            break;
        default:
            ADD_FAILURE() << "word " << letter << " in a test line";
        }
    }
    return w;
}

// Every move of the program's lines as "R x y z" (rapid), "F x y z" (feed), "D seconds" (dwell).
struct Expansion {
    std::vector<std::string> moves;
    std::string error;
};

std::string text(const Move &m) {
    char buffer[96];
    if (m.kind == Move::Kind::Dwell)
        std::snprintf(buffer, sizeof buffer, "D %g", double(m.seconds));
    else
        std::snprintf(buffer, sizeof buffer, "%c %g %g %g", m.kind == Move::Kind::Rapid ? 'R' : 'F', m.end[0],
                      m.end[1], m.end[2]);
    return buffer;
}

Expansion run(const std::vector<std::string> &lines, Interpreter::Mode mode = Interpreter::Mode::Strict,
              const rs274::Position &machineZero = {}) {
    Interpreter interpreter(mode);
    interpreter.setMachineZero(machineZero);
    interpreter.reset();
    Expansion result;
    for (const std::string &line : lines) {
        Move move;
        if (!interpreter.execute(wordsOf(line), move)) {
            result.error = interpreter.error();
            break;
        }
        if (move.kind != Move::Kind::None)
            result.moves.push_back(text(move));
        for (const Move &m : interpreter.moreMoves())
            result.moves.push_back(text(m));
    }
    return result;
}

TEST(CannedCycleTest, EachCycleMakesItsMoves) {
    const struct Case {
        const char *name;
        std::vector<std::string> lines;
        std::vector<std::string> moves;
    } cases[] = {
        {"G81 from above R, G98 back to the start height",
         {"G0 Z10", "G81 X5 Y5 Z-3 R2 F120"},
         {"R 0 0 10", "R 5 5 10", "R 5 5 2", "F 5 5 -3", "R 5 5 10"}},
        {"G99 back to R only, and the next hole from there",
         {"G0 Z10", "G99 G81 X5 Y5 Z-3 R2 F120", "X15"},
         {"R 0 0 10", "R 5 5 10", "R 5 5 2", "F 5 5 -3", "R 5 5 2", "R 15 5 2", "F 15 5 -3", "R 15 5 2"}},
        {"G98 keeps the series' start height for every hole",
         {"G0 Z10", "G98 G81 X5 Y5 Z-3 R2 F120", "X15"},
         {"R 0 0 10", "R 5 5 10", "R 5 5 2", "F 5 5 -3", "R 5 5 10", "R 15 5 10", "R 15 5 2", "F 15 5 -3",
          "R 15 5 10"}},
        {"below R the router rises first, where it stands",
         {"G1 Z-1 F100", "G81 X5 Y0 Z-3 R2"},
         {"F 0 0 -1", "R 0 0 2", "R 5 0 2", "F 5 0 -3", "R 5 0 2"}},
        {"G82 dwells at the bottom",
         {"G0 Z5", "G82 X1 Y1 Z-2 R1 P0.5 F60"},
         {"R 0 0 5", "R 1 1 5", "R 1 1 1", "F 1 1 -2", "D 0.5", "R 1 1 5"}},
        {"G83 goes out to R between pecks and back down near the last depth",
         {"G0 Z5", "G83 X1 Y1 Z-2.5 R1 Q1.5 F60"},
         {"R 0 0 5", "R 1 1 5", "R 1 1 1", "F 1 1 -0.5", "R 1 1 1", "R 1 1 -0.246", "F 1 1 -2", "R 1 1 1",
          "R 1 1 -1.746", "F 1 1 -2.5", "R 1 1 5"}},
        {"G73 only backs off between pecks",
         {"G0 Z5", "G73 X1 Y1 Z-2 R1 Q1.5 F60"},
         {"R 0 0 5", "R 1 1 5", "R 1 1 1", "F 1 1 -0.5", "R 1 1 -0.246", "F 1 1 -2", "R 1 1 5"}},
        {"G85 comes out at feed to R",
         {"G0 Z5", "G99 G85 X1 Y1 Z-2 R1 F60"},
         {"R 0 0 5", "R 1 1 5", "R 1 1 1", "F 1 1 -2", "F 1 1 1"}},
        {"G89 dwells, then out at feed, then up to the start height",
         {"G0 Z5", "G89 X1 Y1 Z-2 R1 P2 F60"},
         {"R 0 0 5", "R 1 1 5", "R 1 1 1", "F 1 1 -2", "D 2", "F 1 1 1", "R 1 1 5"}},
        {"incremental holes with L repeats, Z counted from R",
         {"G0 Z5", "G91 G99 G81 X10 Y0 Z-3 R-3 L3 F60"},
         {"R 0 0 5", "R 10 0 5", "R 10 0 2", "F 10 0 -1", "R 10 0 2", "R 20 0 2", "F 20 0 -1", "R 20 0 2",
          "R 30 0 2", "F 30 0 -1", "R 30 0 2"}},
        {"G80 ends the cycle; G0 moves plainly again",
         {"G0 Z5", "G81 X1 Y1 Z-1 R1 F60", "G80", "G0 X20"},
         {"R 0 0 5", "R 1 1 5", "R 1 1 1", "F 1 1 -1", "R 1 1 5", "R 20 1 5"}},
        {"inches",
         {"G20 G0 Z1", "G81 X1 Y0 Z-0.1 R0.1 F10"},
         {"R 0 0 25.4", "R 25.4 0 25.4", "R 25.4 0 2.54", "F 25.4 0 -2.54", "R 25.4 0 25.4"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Expansion result = run(c.lines);
        EXPECT_EQ(result.error, "");
        EXPECT_EQ(result.moves, c.moves);
    }
}

TEST(CannedCycleTest, AWrongCycleIsRefusedWithWhatIsWrongAndThePictureDrawsNothingOfIt) {
    // The refused line is the last; the picture draws nothing of it unless it says otherwise.
    const struct Case {
        std::vector<std::string> lines;
        const char *error;
        bool drawn = false;
    } cases[] = {
        {{"G0 Z5", "G81 X1 Y1 Z-2 F60"}, "G81: the retract plane R is missing"},
        {{"G0 Z5", "G81 X1 Y1 R1 F60"}, "G81: the hole's bottom Z is missing"},
        {{"G0 Z5", "G81 X1 Y1 Z2 R1 F60"}, "G81: the hole's bottom Z lies above its retract plane R"},
        {{"G0 Z5", "G83 X1 Y1 Z-2 R1 F60"}, "G83: the peck depth Q must be greater than 0"},
        {{"G0 Z5", "G83 X1 Y1 Z-2000 R1 Q0.0001 F60"},
         "G83: the peck depth Q is so small that a hole takes "
         "more than 10000 pecks"},
        {{"G0 Z5", "G81 X1 Y1 Z-2 R1 L2.5 F60"},
         "G81: the repeat count L must be a whole number from 1 to 10000"},
        {{"G0 Z5", "G18 G81 X1 Y1 Z-2 R1 F60"}, "G81: canned cycles are drilled in the XY plane (G17) only"},
        // As any feed move without F: drawn where it would go.
        {{"G0 Z5", "G81 X1 Y1 Z-2 R1"}, "G81 without a feed rate (F)", true},
        {{"G0 Z5", "G81 X1 Y1 Z-2 R1 F60", "G80", "X5"},
         "an axis word after G80 needs a motion code (G0, G1, G2 or G3)"},
        // A code the picture does not know leaves the motion as it was: here a rapid.
        {{"G86 X1 Y1 Z-2 R1 F60"}, "unsupported code G86", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.error);
        EXPECT_EQ(run(c.lines).error, c.error);
        const Expansion drawn = run(c.lines, Interpreter::Mode::Tolerant);
        EXPECT_EQ(drawn.error, "");
        const std::vector<std::string> before(c.lines.begin(), c.lines.end() - 1);
        EXPECT_EQ(drawn.moves.size() > run(before, Interpreter::Mode::Tolerant).moves.size(), c.drawn);
    }
}

// The machine's frame: its zero (the top of Z, the home corner) lies at X-100 Y-50 Z40 of the
// program, as after a zero set on the material 40 mm below the top of travel.
TEST(MachineFrameTest, G53G28AndG30MoveInTheMachinesFrame) {
    const rs274::Position machineZero{-100, -50, 40, 0};
    const struct Case {
        const char *name;
        std::vector<std::string> lines;
        std::vector<std::string> moves;
    } cases[] = {
        {"G53 Z-3 ends 3 mm below the top of travel, never in the stock",
         {"G0 X10 Y10 Z5", "G53 G0 Z-3"},
         {"R 10 10 5", "R 10 10 37"}},
        {"G53 ignores the distance mode and G92",
         {"G0 X10 Y10 Z5", "G92 Z0", "G91", "G53 G0 Z-3 X0"},
         {"R 10 10 5", "R -100 10 37"}},
        {"G53 is for its own line only",
         {"G0 X10 Y10 Z5", "G53 G0 Z-3", "G0 Z5"},
         {"R 10 10 5", "R 10 10 37", "R 10 10 5"}},
        {"G28 alone: X, Y and Z home", {"G0 X10 Y10 Z5", "G28"}, {"R 10 10 5", "R -100 -50 40"}},
        {"G28 G91 Z0: Z home only", {"G0 X10 Y10 Z5", "G28 G91 Z0"}, {"R 10 10 5", "R 10 10 40"}},
        {"G91 G28 X0 Y0 Z0", {"G0 X10 Y10 Z5", "G91 G28 X0 Y0 Z0"}, {"R 10 10 5", "R -100 -50 40"}},
        {"G28 by way of a point", {"G0 X10 Y10 Z5", "G28 X20"}, {"R 10 10 5", "R 20 10 5", "R -100 10 5"}},
        {"G28.1 stores the home for the rest of the program",
         {"G0 X1 Y2 Z3", "G28.1", "G0 X50", "G28"},
         {"R 1 2 3", "R 50 2 3", "R 1 2 3"}},
        {"G30 has a home of its own",
         {"G0 X1 Y2 Z3", "G30.1", "G0 X50 Z9", "G28 G91 Z0", "G30"},
         {"R 1 2 3", "R 50 2 9", "R 50 2 40", "R 1 2 3"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Expansion result = run(c.lines, Interpreter::Mode::Strict, machineZero);
        EXPECT_EQ(result.error, "");
        EXPECT_EQ(result.moves, c.moves);
    }
    EXPECT_EQ(run({"G1 F100", "G53 G2 X1 Y1 I1"}, Interpreter::Mode::Strict, machineZero).error,
              "G53 moves only with G0 or G1");
}

// A post that rounds to three decimals leaves a half-circle arc's radius up to 0.0005 short of
// half its chord, in the file's unit: such an arc is taken; a radius clearly too short is not.
TEST(ArcByRadiusTest, AHalfChordBeyondTheRadiusByRoundingIsTakenAndMoreIsRefused) {
    const struct Case {
        const char *radius;
        const char *error;
    } cases[] = {
        {"1.5", ""},
        {"1.4989", ""}, // 0.0011 mm short
        {"1.4981", "the arc's end is 0.0038 mm farther from its start than twice its radius R1.4981"},
        {"1", "the arc's end is 1.0000 mm farther from its start than twice its radius R1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.radius);
        const Expansion result = run({"G1 X0 Y0 F100", std::string("G2 X3 Y0 R") + c.radius});
        EXPECT_EQ(result.error, c.error);
    }
    // In inches the bound is the same 0.00005 in: a radius 0.0004 in short is refused.
    EXPECT_EQ(run({"G20 G1 X0 Y0 F10", "G2 X3 Y0 R1.4996"}).error,
              "the arc's end is 0.0203 mm farther from its "
              "start than twice its radius R1.4996");
}

} // namespace
