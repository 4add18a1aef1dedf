// The preview draws where the machine goes. Small files for each way real files leave words out
// or lean on modal state, each set beside the controller's compiled path, the end the machine
// reaches, and the picture; then every file of the corpus that the controller accepts.

#include "kestrow/gcode/DisplayTestSupport.h"
#include "kestrow/gcode/PathSupport.h"
#include "support/Corpus.h"

#include "gcode/PathTable.h"

#include "core/Exceptions.h"

#include <QDir>
#include <QDirIterator>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace DisplayTest;
using namespace PathTest;

namespace {

const QColor LineColour{128, 0, 0};
const QColor ArcColour{128, 128, 0};

struct Point {
    double x;
    double y;
};

// Twenty-six comment lines: a unit code after them no longer changes the display unit.
QByteArray longHeader() {
    QByteArray text;
    for (int i = 0; i < 26; ++i)
        text += "(header line)\n";
    return text;
}

struct PathCase {
    const char *name;
    QByteArray file;
    // Where the machine ends, in the picture's unit.
    std::array<double, 3> last;
    // The picture: drawn in `colour` near each of `drawn`, not near any of `blank`.
    QColor colour;
    std::vector<Point> drawn;
    std::vector<Point> blank;
};

// Files whose extents span 0..10 on X and Y unless said otherwise, so that the picture is the
// worked example's: 29.6 pixels a unit.
const std::vector<PathCase> &pathCases() {
    static const std::vector<PathCase> cases = {
        // Before: a diagonal, as X40 went to Y 0 and Y30 to X 0.
        {"rectangle one word a line",
         "G21 G90\nG0 Z5\nG0 X0 Y0\nG1 Z-1 F600\nX40\nY30\nX0\nY0\nG0 Z5\n",
         {0, 0, 5},
         LineColour,
         {{20, 0}, {40, 15}, {20, 30}, {0, 15}},
         {{20, 15}, {10, 7.5}}},
        // Before: the lines without G were not drawn at all.
        {"modal G1",
         "G0 X0 Y0 Z1\nG1 Z-1 F100\nX10\nY10\nX0 Y10\n",
         {0, 10, -1},
         LineColour,
         {{5, 0}, {10, 5}, {5, 10}},
         {{5, 5}}},
        // Before: every Z-only line was a move to the origin's X and Y, a star.
        {"Z-only moves between cuts",
         "G0 Z5\nG0 X10 Y0\nG1 Z-1 F100\nG1 X10 Y10\nG0 Z5\nG0 X0 Y10\nG1 Z-1\nG1 X0 Y0\nG0 Z5\n",
         {0, 0, 5},
         LineColour,
         {{10, 5}, {0, 5}},
         {{5, 0}, {5, 5}, {5, 10}}},
        // Before: start and end angles equal, so nothing.
        {"full circle",
         "G0 X0 Y0\nG0 X10 Y10\nG0 X10 Y5\nG1 Z-1 F100\nG2 X10 Y5 I-5 J0\n",
         {10, 5, -1},
         ArcColour,
         {{0, 5}, {5, 0}, {5, 10}, {8.5355, 8.5355}, {1.4645, 1.4645}},
         {{5, 5}}},
        {"full circle without coordinates",
         "G0 X0 Y0\nG0 X10 Y10\nG0 X10 Y5\nG1 Z-1 F100\nG3 I-5\n",
         {10, 5, -1},
         ArcColour,
         {{0, 5}, {5, 0}, {5, 10}},
         {{5, 5}}},
        // Before: each relative step was drawn as a position, a line up the Y axis.
        {"relative moves after G91",
         "G0 X0 Y0\nG0 X10 Y10\nG0 X0 Y0\nG91\nG1 X10 F100\nY10\nX-10\nG90\nG1 X0 Y0\n",
         {0, 0, 0},
         LineColour,
         {{5, 0}, {10, 5}, {5, 10}, {0, 5}},
         {{5, 5}}},
        // A positive radius takes the shorter arc: its centre (5, 1.683) lies below the chord.
        {"arc by positive R",
         "G0 X0 Y0\nG0 X10 Y10\nG0 X0 Y5\nG1 Z-1 F100\nG2 X10 Y5 R6\n",
         {10, 5, -1},
         ArcColour,
         {{5, 7.6834}, {2, 6.8796}},
         {{5, 5}, {-1, 8.3166}}},
        // A negative one the longer: centre (5, 8.317) above the chord, round by the left.
        {"arc by negative R",
         "G0 X0 Y0\nG0 X10 Y10\nG0 X0 Y5\nG1 Z-1 F100\nG2 X10 Y5 R-6\n",
         {10, 5, -1},
         ArcColour,
         {{-1, 8.3166}, {11, 8.3166}},
         {{5, 7.6834}, {5, 2.3166}}},
        // A half turn in XZ while Y climbs: seen from above a cosine, not the straight chord.
        {"G18 helix",
         "G0 X0 Y0\nG0 X10 Y10\nG0 X10 Y0 Z0\nG18\nG2 X0 Y10 Z0 I-5 K0 F100\n",
         {0, 10, 0},
         ArcColour,
         {{8.5355, 2.5}, {5, 5}, {1.4645, 7.5}},
         {{7.5, 2.5}, {2.5, 7.5}}},
        {"G19 helix",
         "G0 X0 Y0\nG0 X10 Y10\nG0 X0 Y10 Z0\nG19\nG3 X10 Y0 Z0 J-5 K0 F100\n",
         {10, 0, 0},
         ArcColour,
         {{2.5, 8.5355}, {5, 5}, {7.5, 1.4645}},
         {{2.5, 7.5}, {7.5, 2.5}}},
        // Inches from line 29 on, in a millimetre picture: 0.2 in is 5.08 mm.
        {"G20 after line 25",
         longHeader() + "G0 X0 Y10\nG0 X0 Y0\nG1 X10 Y0 F100\nG20\nG1 X0.2 Y0.1\n",
         {5.08, 2.54, 0},
         LineColour,
         {{7.54, 1.27}},
         {{1, 0.1}}},
        // G92 makes the present point (10, 10) the new zero: X-5 Y-10 goes to (5, 0) of the program.
        {"G92 offset",
         "G0 X0 Y0\nG0 X10 Y10\nG92 X0 Y0\nG1 X-5 Y-10 F100\n",
         {5, 0, 0},
         LineColour,
         {{7.5, 5}},
         {{-2.5, -5}}},
        // Before: a line that began with a comment or an S word was skipped; the controller runs it.
        {"lines that begin with a comment or an S word",
         "G0 X0 Y0\nG0 X10 Y10\nG0 X0 Y0\n(cut) G1 X10 Y0 F100\nS12000 G1 X10 Y10\n",
         {10, 10, 0},
         LineColour,
         {{5, 0}, {10, 5}},
         {{5, 5}}},
        // Each hole's moves, as the controller drills them; from above each hole is marked.
        {"canned drilling cycles",
         "G0 Z5\nG99 G81 X10 Y10 Z-2 R1 F100\nX20\nG98 G83 X30 Y10 Z-3 R1 Q1\nG82 X40 P0.5\nG80\nG0 X0 Y0\n",
         {0, 0, 5},
         LineColour,
         {{10, 10}, {20, 10}, {30, 10}, {40, 10}},
         {{25, 5}, {15, 10}}},
        // Nothing after the program's end moves the machine.
        {"nothing after M30",
         "G0 X0 Y0\nG0 X10 Y10\nG1 X0 Y0 F100\nM30\nG1 X10 Y0\n",
         {0, 0, 0},
         LineColour,
         {{5, 5}},
         {{5, 0}}},
    };
    return cases;
}

class ToolpathPathTest : public ::testing::Test {
protected:
    void SetUp() override { m_previous = Dialogs::install(std::make_unique<AcceptAllDialogs>()); }
    void TearDown() override { Dialogs::install(std::move(m_previous)); }
    std::unique_ptr<Dialogs> m_previous;
};

TEST_F(ToolpathPathTest, smallFilesAreDrawnWhereTheMachineGoes) {
    for (const PathCase &c : pathCases()) {
        SCOPED_TRACE(c.name);
        PreviewHarness h;
        const QString path = h.write(c.file);
        h.preview->DisplayController(path);

        const std::vector<PathSegment> segments = h.preview->pathSegments();
        ASSERT_FALSE(segments.empty());
        for (std::size_t a = 0; a < 3; ++a)
            EXPECT_NEAR(segments.back().end[a], c.last[a], 1e-9) << "axis " << a;

        const CompiledPath compiled = compiledPath(path);
        ASSERT_TRUE(compiled.accepted) << compiled.error.toStdString();
        EXPECT_EQ(pathDifferences(segments, compiled.segments, 1.0).join(u'\n').toStdString(), "");

        for (const Point &p : c.drawn)
            EXPECT_TRUE(colourNear(h.image(), h.pixelOf(p.x, p.y), c.colour))
                << "drawn at " << p.x << "," << p.y;
        for (const Point &p : c.blank)
            EXPECT_FALSE(colourNear(h.image(), h.pixelOf(p.x, p.y), c.colour))
                << "blank at " << p.x << "," << p.y;
    }
}

TEST_F(ToolpathPathTest, aUnitCodeAfterLine25ConvertsWithoutAsking) {
    auto dialogs = std::make_unique<AcceptAllDialogs>();
    AcceptAllDialogs *shown = dialogs.get();
    auto previous = Dialogs::install(std::move(dialogs));
    PreviewHarness h;
    h.show(longHeader() + "G0 X0 Y0\nG20\nG1 X1 F10\nG21\nG1 X1\n");
    const std::vector<PathSegment> segments = h.preview->pathSegments();
    // Kept until the end: the check below reads it.
    const auto mine = Dialogs::install(std::move(previous));
    EXPECT_TRUE(shown->shown.isEmpty());
    EXPECT_EQ(h.kvx.UnitSize, EuMillimeter);
    ASSERT_EQ(segments.size(), 2u);
    EXPECT_DOUBLE_EQ(segments[0].end[0], 25.4);
    EXPECT_DOUBLE_EQ(segments[1].end[0], 1);
}

// An inch file shown in inches: the path is in inches too, and the controller's millimetres
// agree once converted.
TEST_F(ToolpathPathTest, anInchFileIsComparedInItsOwnUnit) {
    PreviewHarness h(UsInches);
    const QString path = h.write("G20 G90\nG0 X0 Y0\nG1 X1 Y0.5 F10\nG2 X2 Y0.5 I0.5 J0\n");
    h.preview->DisplayController(path);
    const std::vector<PathSegment> segments = h.preview->pathSegments();
    EXPECT_DOUBLE_EQ(h.preview->reader().path().displayUnitMm, 25.4);
    ASSERT_FALSE(segments.empty());
    EXPECT_NEAR(segments.back().end[0], 2, 1e-12);
    const CompiledPath compiled = compiledPath(path);
    ASSERT_TRUE(compiled.accepted) << compiled.error.toStdString();
    EXPECT_EQ(pathDifferences(segments, compiled.segments, 25.4).join(u'\n').toStdString(), "");
}

// Files written as CAM programs write them (a commercial post's G53 retract, tool change, R arcs
// and G28 home; a PCB drill file's G81 series; a peck-drilling operation's G98 G83; a hobby
// program's pocket; a drawing extension's arcs with Z on every line): each is accepted, and the
// picture's path is the controller's. The two drilling files were checked against LinuxCNC's
// own interpreter, move for move.
TEST_F(ToolpathPathTest, filesInTheStyleOfCamProgramsRunAndAreDrawnAsCut) {
    const QString folder = QStringLiteral(KESTROW_TEST_DATA_DIR "/cam/");
    const QStringList files = QDir(folder).entryList(QDir::Files);
    ASSERT_EQ(files.size(), 5);
    for (const QString &name : files) {
        SCOPED_TRACE(name.toStdString());
        const CompiledPath compiled = compiledPath(folder + name);
        ASSERT_TRUE(compiled.accepted) << compiled.error.toStdString();
        PreviewHarness h(EuMillimeter);
        h.preview->DisplayController(folder + name);
        EXPECT_EQ(
            pathDifferences(h.preview->pathSegments(), compiled.segments, 1.0).join(u'\n').toStdString(), "");
    }
}

// Every corpus file the controller accepts: the preview's path is the compiled path, move for
// move, every end within a millionth of the file's unit.
TEST_F(ToolpathPathTest, everyAcceptedCorpusFileHasTheCompiledPath) {
    KESTROW_SKIP_WITHOUT_CORPUS();
    int accepted = 0, refused = 0, differing = 0;
    long long moves = 0;
    QDirIterator it(QStringLiteral(KESTROW_CORPUS_DIR), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (path.endsWith(QStringLiteral("SOURCES.md")))
            continue;
        SCOPED_TRACE(path.toStdString());
        const CompiledPath compiled = compiledPath(path);
        if (!compiled.accepted) {
            ++refused;
            continue;
        }
        ++accepted;
        // Each file starts from a millimetre display, as on a fresh program.
        PreviewHarness h(EuMillimeter);
        std::vector<PathSegment> segments;
        try {
            h.preview->DisplayController(path);
            segments = h.preview->pathSegments();
        } catch (const Exception &e) {
            ADD_FAILURE() << "the preview refused a file the controller accepts: "
                          << e.message().toStdString();
            ++differing;
            continue;
        }
        const QStringList differences =
            pathDifferences(segments, compiled.segments, h.preview->reader().path().displayUnitMm);
        if (!differences.isEmpty()) {
            ++differing;
            ADD_FAILURE() << differences.join(u'\n').toStdString();
        }
        moves += static_cast<long long>(segments.size());
    }
    EXPECT_GT(accepted, 20);
    EXPECT_EQ(differing, 0);
    RecordProperty("accepted", accepted);
    RecordProperty("refused", refused);
    RecordProperty("moves", std::to_string(moves));
}

} // namespace
