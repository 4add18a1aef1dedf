// The A-axis rewrite of a job, line by line, as the display passes run it: each case a small file
// on a known lathe line, and the lines the A-axis view must hold.

#include "transforms/FourthAxisLines.h"
#include "transforms/LineAAxis.h"
#include "transforms/TransformedLines.h"

#include "kestrow/gcode/LocaleGuard.h"
#include "kestrow/gcode/ReaderHarness.h"
#include "support/ScriptedDialogs.h"

#include <gtest/gtest.h>

namespace {

struct Lathe {
    TMountPosition mount = MountedUprightLatheOnDeckAlongX;
    TRouterPosition router = MountedUpright;
    TAxes end{100, 0, 0, 0};
    bool mirror = false;
    double cutDepthOffset = 0;
    TAxes runOffset{};
};

class FourthAxisRewriteTest : public ::testing::Test {
protected:
    ScriptedDialogsGuard m_dialogs;
    LocaleGuard m_locale{LocaleGuard::point()};

    // The file read as a load reads it, with the A axis on from the start of the display passes.
    QStringList rewrite(const QByteArray &file, const Lathe &lathe = {}, TUnitSize unit = EuMillimeter) {
        ReaderHarness h(unit);
        TLineAAxis line;
        line.setPivotPoint({0, 0, 0, 0});
        line.setEndPoint(lathe.end);
        TransformedLines lines;
        FourthAxisLines::Hooks hooks;
        hooks.aAxisOn = [] { return true; };
        hooks.setup = [&] {
            return AAxisTransform::Setup{lathe.mount, lathe.router, lathe.mirror, lathe.cutDepthOffset,
                                         lathe.runOffset};
        };
        hooks.extents = [&h] {
            const TGValue &p = h.reader.CurPos;
            return AAxisTransform::Extents{p.MinTravel[0], p.MaxTravel[0], p.MinTravel[1], p.MaxTravel[1],
                                           p.MaxTravel[2]};
        };
        hooks.lineCount = [&h] { return h.lines.count(); };
        FourthAxisLines fourth(line, lines, hooks);
        ForwardToFourthAxis transforms(fourth);
        h.reader.setTransforms(&transforms);
        h.load(file);
        h.displayPass();
        // A redraw adds nothing.
        h.displayPass();
        return lines.lines();
    }

    // Only the A-axis half: what the reader hands over goes to the lines under test.
    class ForwardToFourthAxis : public GCodeLineTransforms {
    public:
        explicit ForwardToFourthAxis(FourthAxisLines &f)
            : m_f(f) {}
        bool virtualTableActive() const override { return false; }
        bool aAxisActive() const override { return m_f.active(); }
        void appendVirtualLine(const QString &) override {}
        void AddVirtualLine(const MotionLine &) override {}
        void appendAAxisLine(const QString &l) override { m_f.appendAAxisLine(l); }
        void AddFourthAxisLine(const MotionLine &l) override { m_f.AddFourthAxisLine(l); }

    private:
        FourthAxisLines &m_f;
    };
};

// Extents X 0 to 100, Y 0 to 1, highest Z 5.
const QByteArray workedExample = "G0 Z5\nG0 X0 Y0\nG1 X100 Y1 Z-1\nG1 X50 Y0 Z-2 A90\n";

TEST_F(FourthAxisRewriteTest, WorkedExampleOnALatheAlongX) {
    const QStringList out = rewrite(workedExample);
    ASSERT_EQ(out.size(), 4);
    EXPECT_EQ(out[3].toStdString(), "G01 X50.0000 Y0.0000 Z-2.0000 A90.0000");
    EXPECT_EQ(out[0].toStdString(), "G00 X0.0000 Y0.0000 Z5.0000") << "no A yet: none is written";
}

TEST_F(FourthAxisRewriteTest, AFileWhollyBelowZeroCarriesItsDepthInX) {
    // Every Z at or below 0: the file's X is the depth and its Z the length.
    const QStringList out = rewrite("G0 X0 Y0 Z0\nG1 X100 Y1 Z-1\nG1 X50 Y0 Z-2 A90\n");
    ASSERT_EQ(out.size(), 3);
    EXPECT_EQ(out[2].toStdString(), "G01 X-2.0000 Y0.0000 Z50.0000 A90.0000");
}

TEST_F(FourthAxisRewriteTest, LengthAlongTheFileXFollowsALatheAlongY) {
    Lathe lathe;
    lathe.mount = MountedUprightLatheOnDeckAlongY;
    lathe.end = {0, 100, 0, 0};
    const QStringList out = rewrite("G0 Z5\nG1 X5 Y0 Z-1\nG1 X50 Y1 Z-1\n", lathe);
    ASSERT_EQ(out.size(), 3);
    EXPECT_EQ(out[2].toStdString(), "G01 X0.0000 Y50.0000 Z-1.0000");
}

TEST_F(FourthAxisRewriteTest, DepthOffsetRunOffsetAndInches) {
    Lathe lathe;
    lathe.cutDepthOffset = 0.5;
    lathe.runOffset = {10, 0, 3, 0};
    // Along X, the run offset's X is a distance along the line (the line runs along X: no angle).
    const QStringList mm = rewrite(workedExample + "G0 Z0\n", lathe);
    ASSERT_EQ(mm.size(), 5);
    EXPECT_EQ(mm[3].toStdString(), "G01 X60.0000 Y0.0000 Z-1.5000 A90.0000");
    // A line whose depth is 0 stands at the run offset's height.
    EXPECT_EQ(mm[4].toStdString(), "G00 X60.0000 Y0.0000 Z3.0000 A90.0000");

    const QStringList inch =
        rewrite("G20\nG0 Z0.2\nG0 X0 Y0\nG1 X4 Y0.04 Z-0.04\nG1 X2 Y0 Z-0.08 A90\n", Lathe{}, UsInches);
    ASSERT_EQ(inch.size(), 5);
    EXPECT_EQ(inch[4].toStdString(), "G01 X2.0000 Y0.0000 Z-0.0800 A90.0000");
}

// The mends, each a row: a small file and the rewritten line that must come out of it.
TEST_F(FourthAxisRewriteTest, EveryMotionLineIsRewrittenAndKeepsWhatItSays) {
    struct Row {
        const char *name;
        QByteArray file;
        bool mirror;
        int line;
        const char *expected;
    } rows[] = {
        // The file's Y is no length on a lathe along X: only X reaches the line.
        {"a line without A keeps the A in force", workedExample + "G1 Y1 Z-2\n", false, 4,
         "G01 X50.0000 Y0.0000 Z-2.0000 A90.0000"},
        {"mirror image", workedExample, true, 3, "G01 X50.0000 Y0.0000 Z-2.0000 A-90.0000"},
        {"mirror image of the modal A", workedExample + "G1 Y1 Z-2\n", true, 4,
         "G01 X50.0000 Y0.0000 Z-2.0000 A-90.0000"},
        {"lower case with blanks, feed kept", workedExample + "  g1 x40 y0 z-1 f300\n", false, 4,
         "G01 X40.0000 Y0.0000 Z-1.0000 A90.0000 F300"},
        {"modal line without a G word", workedExample + "X20\n", false, 4,
         "G01 X20.0000 Y0.0000 Z-2.0000 A90.0000"},
        {"A-only move", workedExample + "G1 A180 F900\n", false, 4,
         "G01 X50.0000 Y0.0000 Z-2.0000 A180.0000 F900"},
        {"arc by radius keeps its R", workedExample + "G2 X60 Y0 R5\n", false, 4,
         "G02 X60.0000 Y0.0000 Z-2.0000 A90.0000 R5.0000"},
        {"arc by centre keeps I J", workedExample + "G3 X40 Y0 I-5 J0\n", false, 4,
         "G03 X40.0000 Y0.0000 Z-2.0000 A90.0000 I-5.0000 J0.0000"},
        {"other lines as normalised", workedExample + "M5\n", false, 4, "M5"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        Lathe lathe;
        lathe.mirror = row.mirror;
        const QStringList out = rewrite(row.file, lathe);
        ASSERT_GT(out.size(), row.line);
        EXPECT_EQ(out[row.line].toStdString(), row.expected);
    }
}

} // namespace
