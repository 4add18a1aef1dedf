// The virtual table's rewrite of a job, line by line, as the display passes run it: each case a
// small file over a known surface, and the transformed lines it must give.

#include "transforms/LineTransforms.h"
#include "transforms/TransformedLines.h"
#include "transforms/Triangles.h"

#include "kestrow/gcode/LocaleGuard.h"
#include "kestrow/gcode/ReaderHarness.h"
#include "support/ScriptedDialogs.h"

#include <gtest/gtest.h>

namespace {

// Points of the plane z = sx·x + sy·y over a 100 × 100 area with its front-left corner at the origin.
TVirtualAxes plane(double sx, double sy) {
    TVirtualAxes v{TAxes{0, 0, 0, 0}, TAxes{100, 0, 0, 0}, TAxes{100, 100, 0, 0}, TAxes{0, 100, 0, 0},
                   TAxes{50, 50, 0, 0}};
    for (TAxes &p : v)
        p[2] = sx * p[0] + sy * p[1];
    return v;
}

class VirtualRewriteTest : public ::testing::Test {
protected:
    ScriptedDialogsGuard m_dialogs;
    LocaleGuard m_locale{LocaleGuard::point()};

    // The file read as a load reads it, with the transform on from the start of the display passes.
    QStringList rewrite(const QByteArray &file, const TVirtualAxes &points, TUnitSize unit = EuMillimeter,
                        double depthMm = 0) {
        ReaderHarness h(unit);
        TTriangles mesh;
        mesh.Update(points);
        TransformedLines lines;
        LineTransforms transforms(
            mesh, lines,
            {[] { return true; }, [depthMm] { return depthMm; }, [&h] { return h.lines.count(); }});
        h.reader.setTransforms(&transforms);
        h.load(file);
        h.displayPass();
        // A second pass (a redraw) adds nothing.
        h.displayPass();
        return lines.lines();
    }
};

TEST_F(VirtualRewriteTest, MotionLinesReachTheSurfaceCorrectedDepth) {
    const TVirtualAxes flat = plane(0, 0);
    // z = 0.01 x + 0.02 y: 0.03 at (1, 1), 0.3 at (10, 10).
    const TVirtualAxes tilted = plane(0.01, 0.02);
    const struct {
        const char *name;
        QByteArray file;
        TVirtualAxes points;
        double depthMm;
        QStringList expected;
    } cases[] = {
        {"flat surface: only the depth offset",
         "G0 X10 Y10 Z5\nG1 Z-1 F100\n",
         flat,
         -0.25,
         {"G00 X10.0000 Y10.0000 Z4.7500", "G01 Z-1.2500 F100"}},
        // The feed rate stays on the line: the controller refuses a G1 without any feed.
        {"feed and speed words are kept",
         "G1 X1 Y1 Z-0.1 F60 S12000\n",
         tilted,
         0,
         {"G01 X1.0000 Y1.0000 Z-0.0700 F60 S12000"}},
        {"arc by centre, no height known yet",
         "G2 X1 Y1 I0.5 J0\n",
         tilted,
         0,
         {"G02 X1.0000 Y1.0000 I0.5000 J0.0000"}},
        // A radius arc keeps its radius: I0 J0 would be an arc of no radius.
        {"arc by radius keeps R",
         "G0 X0 Y0 Z1\nG2 X10 Y0 R5\n",
         tilted,
         0,
         {"G00 X0.0000 Y0.0000 Z1.0000", "G02 X10.0000 Y0.0000 Z1.1000 R5.0000"}},
        // A helix keeps its descent, corrected at its end like a straight move.
        {"helix is corrected at its end",
         "G1 X0 Y0 Z-1 F50\nG3 X10 Y10 I5 J5 Z-2\n",
         tilted,
         0,
         {"G01 X0.0000 Y0.0000 Z-1.0000 F50", "G03 X10.0000 Y10.0000 Z-1.7000 I5.0000 J5.0000"}},
        // An arc across the corrected axis gets a centre as far from both corrected ends, or the
        // controller would refuse it (or cut another curve) for radii that no longer match.
        {"G18 arc gets a centre that fits its corrected ends",
         "G0 X0 Y0 Z0\nG18 G2 X10 Z0 I5 K0\n",
         tilted,
         0,
         {"G00 X0.0000 Y0.0000 Z0.0000", "G18 G02 X10.0000 Z0.1000 I5.0000 K0.0500"}},
        {"G19 quarter arc gets a centre that fits its corrected ends",
         "G0 X0 Y0 Z0\nG19 G3 Y10 Z10 J0 K10\n",
         tilted,
         0,
         {"G00 X0.0000 Y0.0000 Z0.0000", "G19 G03 Y10.0000 Z10.2000 J-0.0490 K10.0500"}},
        {"G18 arc by radius gets centre words",
         "G0 X0 Y0 Z0\nG18 G2 X10 Z0 R5\n",
         tilted,
         0,
         {"G00 X0.0000 Y0.0000 Z0.0000", "G18 G02 X10.0000 Z0.1000 I5.0000 K0.0500"}},
        // Lower case, leading blanks, and coordinates under the modal G1 all move the machine.
        {"lower case, blanks and modal motion are rewritten",
         "G1 X0 Y0 Z-1 F50\ng1 x10 y10\n   G1 X20\nY20\n",
         tilted,
         0,
         {"G01 X0.0000 Y0.0000 Z-1.0000 F50", "G01 X10.0000 Y10.0000 Z-0.7000", "G01 X20.0000 Z-0.6000",
          "G01 Y20.0000 Z-0.4000"}},
        // Before any X or Y the first rapid stays a pure Z move, not a move to the origin.
        {"first rapid stays a pure Z move",
         "G0 Z5\nG0 X0.0 Y0.0 Z5\n",
         flat,
         0.5,
         {"G00 Z5.5000", "G00 X0.0000 Y0.0000 Z5.5000"}},
        // No height is known before the first Z: nothing is corrected, and nothing plunges.
        {"no Z before the first Z word",
         "G0 X10 Y10\nG1 Z-1 F30\n",
         tilted,
         0,
         {"G00 X10.0000 Y10.0000", "G01 Z-0.7000 F30"}},
        {"line numbers, other codes and comments stay",
         "N10 G90 G1 X10 Y0 Z0 F100 M8 (cut) ; end\n",
         tilted,
         0,
         {"N10 G90 G01 X10.0000 Y0.0000 Z0.1000 F100 M8 (cut) ; end"}},
        {"a line that begins with a comment or an S word moves, and is corrected",
         "G0 X0 Y0 Z1\n(cut) G1 X10 Y0 Z0 F100\nS12000 G1 X10 Y10\n",
         tilted,
         0,
         {"G00 X0.0000 Y0.0000 Z1.0000", "G01 X10.0000 Y0.0000 Z0.1000 F100 (cut)",
          "G01 X10.0000 Y10.0000 Z0.3000 S12000"}},
        {"lines that do not move are copied",
         "(header)\nM3 S1000\n\nG4 P1\nG1 F500\nM30\nG1 X5\n",
         tilted,
         0,
         {"(header)", "M3 S1000", "", "G4 P1", "G1 F500", "M30", "G1 X5"}},
        // Incremental moves get the corrected difference.
        {"incremental moves",
         "G0 X0 Y0 Z1\nG91\nG1 X10 Y10 F100\nG1 X10\n",
         tilted,
         0,
         {"G00 X0.0000 Y0.0000 Z1.0000", "G91", "G01 X10.0000 Y10.0000 Z0.3000 F100",
          "G01 X10.0000 Z0.1000"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(rewrite(c.file, c.points, EuMillimeter, c.depthMm), c.expected);
    }
}

TEST_F(VirtualRewriteTest, CorrectionIsInTheUnitOfTheLine) {
    // A surface 2.54 mm high all over the area but at the origin: z = 0.0254 x... at x = 100.
    const TVirtualAxes rising = plane(0.0254, 0);
    // Shown in inches, the file in inches: 2.54 mm under the move is 0.1 in.
    EXPECT_EQ(rewrite("G20\nG0 X0 Y0 Z0\nG1 X3.937 Y1 Z-0.5 F20\n", rising, UsInches),
              (QStringList{"G20", "G00 X0.0000 Y0.0000 Z0.0000", "G01 X3.9370 Y1.0000 Z-0.4000 F20"}));

    // A metric file whose G21 comes on line 30, while the display is in inches: after it, the
    // correction is in millimetres (2.54), not in the display's inches (0.1).
    QByteArray late;
    for (int i = 0; i < 29; ++i)
        late += "(setup " + QByteArray::number(i) + ")\n";
    late += "G21\nG0 X0 Y0 Z0\nG1 X100 Y10 Z-1 F300\n";
    const QStringList lines = rewrite(late, rising, UsInches);
    ASSERT_EQ(lines.size(), 32);
    EXPECT_EQ(lines[30], "G00 X0.0000 Y0.0000 Z0.0000");
    EXPECT_EQ(lines[31], "G01 X100.0000 Y10.0000 Z1.5400 F300");
}

} // namespace
