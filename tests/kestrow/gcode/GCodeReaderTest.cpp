#include "kestrow/gcode/LocaleGuard.h"
#include "kestrow/gcode/ReaderHarness.h"

#include "gcode/GCodeLineTransforms.h"

#include "core/Exceptions.h"
#include "support/ScriptedDialogs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

namespace {

class GCodeReaderTest : public ::testing::Test {
protected:
    // Any dialog a test does not plan fails it.
    ScriptedDialogsGuard m_dialogs;
    LocaleGuard m_locale{LocaleGuard::point()};
    ReaderHarness h;

    const LineTable &table() const { return h.reader.table(); }
    static QByteArray numberedLines(int count, const QByteArray &filler = "G1 X1 Y1") {
        QByteArray text;
        for (int i = 0; i < count; ++i)
            text += filler + "\n";
        return text;
    }
};

struct LineCase {
    const char *name;
    const char *line;
    int g;
    double x, y, z;
    double i = 0, j = 0, f = 0, a = 0;
};

TEST_F(GCodeReaderTest, readsTheWordsOfOneLine) {
    const LineCase cases[] = {
        {"G0 is read as G00", "G0 X1 Y2", 0, 1, 2, 0},
        {"words without blanks", "G1X1.5Y-2", 1, 1.5, -2, 0},
        {"three blanks before a word", "G1   X1", 1, 1, 0, 0},
        {"blank between letter and number", "G1 X 1.5", 1, 1.5, 0, 0},
        {"two blanks there become one", "G1 X  1.5", 1, 1.5, 0, 0},
        // Three blanks become two, which ends the word at the letter: X reads as 0.
        {"three blanks there leave the letter alone", "G1 X   1.5", 1, 0, 0, 0},
        {"comma as decimal mark", "G1 X1,5", 1, 1.5, 0, 0},
        {"leading mark", "G1 X.5", 1, 0.5, 0, 0},
        {"letter alone", "G1 X Y3", 1, 0, 3, 0},
        {"comment stops the line", "G1 X1 (move) Y2", 1, 1, 0, 0},
        {"semicolon comment stops the line", "G1 X1 ; then Y9", 1, 1, 0, 0},
        {"semicolon right after a number", "G1 X1;Y9", 1, 1, 0, 0},
        {"no G word", "X5 Y5", -1, 5, 5, 0},
        {"last G word wins", "G90 G1 X1", 1, 1, 0, 0},
        {"last G word wins the other way", "G1 G90 X1", 90, 1, 0, 0},
        {"lower case", "g1 x2 y3 z-1", 1, 2, 3, -1},
        {"G number truncated toward zero", "G3.9 X1", 3, 1, 0, 0},
        {"arc centre offsets", "G2 X1 Y1 I0.5 J-0.5", 2, 1, 1, 0, 0.5, -0.5},
        {"feed and rotary", "G1 X1 F300 A90", 1, 1, 0, 0, 0, 0, 300, 90},
        {"ignored letters are read and ignored", "N10 G01 X3 M3 S1000 T1 R2 P1 K4", 1, 3, 0, 0},
        {"leading blank", "  G1 X7", 1, 7, 0, 0},
        {"tab between words", "G1\tX1\tY2", 1, 1, 2, 0},
        {"comment line", "(G1 X7)", -1, 0, 0, 0},
        // The controller runs the words after an S word, so the table reads them too.
        {"line starting with S is read", "S1000 G1 X7", 1, 7, 0, 0},
        {"percent line", "%", -1, 0, 0, 0},
        {"empty line", "\n", -1, 0, 0, 0},
        {"CR LF line end", "G1 X4\r\n", 1, 4, 0, 0},
    };
    for (const LineCase &c : cases) {
        SCOPED_TRACE(c.name);
        h.load(QByteArray(c.line));
        EXPECT_EQ(table().aG[0], c.g);
        EXPECT_DOUBLE_EQ(table().aX[0], c.x);
        EXPECT_DOUBLE_EQ(table().aY[0], c.y);
        EXPECT_DOUBLE_EQ(table().aZ[0], c.z);
        EXPECT_DOUBLE_EQ(table().aI[0], c.i);
        EXPECT_DOUBLE_EQ(table().aJ[0], c.j);
        EXPECT_DOUBLE_EQ(table().aF[0], c.f);
        EXPECT_DOUBLE_EQ(table().aA[0], c.a);
        if (c.g >= 0) {
            EXPECT_EQ(h.reader.CurPos.G, c.g);
        }
    }
}

TEST_F(GCodeReaderTest, firstCharacterAndTextOfTheLine) {
    h.load("G1 X1\n\n (note)\nM3\n  G0  X2  \n");
    EXPECT_EQ(table().aGType[0], u'G');
    EXPECT_EQ(table().aGType[1], u' ');
    EXPECT_EQ(table().aGType[2], u' ');
    EXPECT_EQ(table().aGType[3], u'M');
    // The last line read is kept trimmed and normalised.
    EXPECT_EQ(h.reader.CurPos.Text, QStringLiteral("G00 X2"));
}

TEST_F(GCodeReaderTest, theTextKeptIsThatOfTheLastLineReadWheneverItIsLookedAt) {
    // A line that begins with a comment or an S word is read like any other.
    h.load("G0 X2\n(a  G0 b)\nS1  G0 X3\n");
    EXPECT_EQ(h.reader.CurPos.Text, QStringLiteral("S1 G00 X3"));
    // Lines after the program's end are not read, and leave it.
    h.load("G0 X2\nM30\nG0 X3\n");
    EXPECT_EQ(h.reader.CurPos.Text, QStringLiteral("M30"));

    // The line that failed.
    EXPECT_THROW(h.load("G1 X1\n G1  Xq \nG1 X3\n"), Exception);
    EXPECT_EQ(h.reader.CurPos.Text, QStringLiteral("G1 Xq"));

    // In the middle of a block, when the pass lets the program answer.
    QByteArray text;
    for (int i = 0; i < GCodeReader::TickLines + 10; ++i)
        text += "G1 X" + QByteArray::number(i) + "\n";
    QStringList seen;
    h.reader.setLineTick(
        [&](int read) { seen << QString::number(read) + QStringLiteral(": ") + h.reader.CurPos.Text; });
    h.load(text);
    EXPECT_EQ(seen, QStringList{QStringLiteral("2048: G1 X2047")});
}

TEST_F(GCodeReaderTest, wordsKeepTheirLastValueAcrossLines) {
    h.load("G1 X1 Y2 Z3 F100\nG1 X4\nX5\n");
    EXPECT_EQ(h.reader.CurPos.X, 5);
    EXPECT_EQ(h.reader.CurPos.Y, 2);
    EXPECT_EQ(h.reader.CurPos.Z, 3);
    EXPECT_EQ(h.reader.CurPos.F, 100);
    // The table's G number is not modal, and an absent word leaves the entry as it was.
    EXPECT_EQ(table().aG[2], -1);
    EXPECT_EQ(table().aY[1], 0);
}

struct ErrorCase {
    const char *name;
    QByteArray file;
    const char *message;
};

TEST_F(GCodeReaderTest, aWordThatIsNoNumberStopsThePassNamingWordAndLine) {
    const QByteArray eleven = numberedLines(11);
    const ErrorCase cases[] = {
        {"two points", eleven + "G1 X1.2.3 Y4\n", "'X1.2.3' is not a number (line 12)"},
        {"two letters", "XY1\n", "'XY1' is not a number (line 1)"},
        {"ignored letter still read", "G1\nM#1\n", "'M#1' is not a number (line 2)"},
        {"expression", "G1 X[1+2]\n", "'X[1+2]' is not a number (line 1)"},
        {"upper-cased in the text", "g1 x-1..5\n", "'X-1..5' is not a number (line 1)"},
        {"parenthesis right after the letter", "G1 X(1)\n", "'X(1' is not a number (line 1)"},
        {"a place marker in the word is text, not a place for the line", "G1 X%2\n",
         "'X%2' is not a number (line 1)"},
        // A word of thousands of characters once filled the whole message box.
        {"long word quoted by its first 40 characters", "G1 X" + QByteArray(3000, '1') + "..\n",
         "'X111111111111111111111111111111111111111\u2026' is not a number (line 1)"},
        {"exactly 40 characters quoted whole", "G1 X" + QByteArray(37, '1') + "..\n",
         "'X1111111111111111111111111111111111111..' is not a number (line 1)"},
    };
    for (const ErrorCase &c : cases) {
        SCOPED_TRACE(c.name);
        try {
            h.load(c.file);
            ADD_FAILURE() << "no error";
        } catch (const Exception &e) {
            // Once from the line, once from the block.
            EXPECT_EQ(e.message(), QStringLiteral("Error in ProcessFile. Error in ProcessFile. ") +
                                       QString::fromUtf8(c.message));
        }
    }
}

TEST_F(GCodeReaderTest, anErrorEndsTheBlockAtTheFailingLine) {
    EXPECT_THROW(h.load("G1 X1\nG1 X2..\nG1 X3\n"), Exception);
    EXPECT_EQ(h.reader.CurPos.X, 1);
    EXPECT_EQ(table().aX[2], 0);
}

TEST_F(GCodeReaderTest, M3AmongTheFirstLinesMarksTheStartLine) {
    const struct {
        const char *name;
        int at; // 0-based line of the M3 line
        const char *text;
        int startline;
    } cases[] = {
        {"twelfth line", 11, "M3", 12},   {"with a spindle speed", 11, "M3 S1000", 26},
        {"written M03", 11, "M03", 26},   {"line 26 is too late", 26, "M3", 26},
        {"line 25 is not", 25, "M3", 26}, {"first line", 0, "M3", 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray file = numberedLines(c.at);
        file += QByteArray(c.text) + "\nG1 X2\n";
        h.load(file);
        EXPECT_EQ(h.reader.CurPos.startline, c.startline);
    }
    // The last M3 wins.
    h.load("M3\nG1\nM3\nG1\n");
    EXPECT_EQ(h.reader.CurPos.startline, 3);
}

TEST_F(GCodeReaderTest, extentsOfMovesAndCuts) {
    h.load("G0 X-5 Y2 Z1\nG1 X3 Y-4 Z-1\nG0 X10 Y9\n");
    const TGValue &p = h.reader.CurPos;
    EXPECT_EQ(p.MinTravel, (std::array<double, 3>{-5, -4, -1}));
    EXPECT_EQ(p.MaxTravel, (std::array<double, 3>{10, 9, 1}));
    // Only lines read while the last G number is 1, 2 or 3 count as cuts.
    EXPECT_EQ(p.MinCut, (std::array<double, 3>{3, -4, -1}));
    // The cut maximum is raised by any value, negative ones too.
    EXPECT_EQ(p.MaxCut, (std::array<double, 3>{3, -4, -1}));
}

TEST_F(GCodeReaderTest, aToolpathWhollyBelowZeroLeavesTheMaximumUnseen) {
    h.load("G0 X-5 Y-1\nG1 X-2 Y-3\n");
    EXPECT_EQ(h.reader.CurPos.MaxTravel[0], TGValue::NoExtentMax);
    EXPECT_EQ(h.reader.CurPos.MaxTravel[1], TGValue::NoExtentMax);
    EXPECT_EQ(h.reader.CurPos.MinTravel[0], -5);
    // Z never appeared on a line, but each coordinate line widens all three axes with the modal Z.
    EXPECT_EQ(h.reader.CurPos.MinTravel[2], 0);
    EXPECT_EQ(h.reader.CurPos.MaxTravel[2], TGValue::NoExtentMax);
}

TEST_F(GCodeReaderTest, anArcWidensTheExtentsAroundTheTableEntryBeforeIt) {
    // The previous entry's X and Y are taken as the arc's start; here the J-only line left them 0,
    // so the extents widen around (0, 0) by half the distance to the end point.
    h.load("G1 X10 Y10\nJ1\nG2 X16 Y18 J1\n");
    const double margin = std::sqrt(16.0 * 16 + 18 * 18) / 2;
    EXPECT_DOUBLE_EQ(h.reader.CurPos.MinTravel[0], -margin);
    EXPECT_DOUBLE_EQ(h.reader.CurPos.MinTravel[1], -margin);
    EXPECT_EQ(h.reader.CurPos.MaxTravel[0], 16);
    // Without J on the entry before, nothing widens.
    h.load("G1 X10 Y10\nG1 X1 Y1\nG1 X16 Y18 J1\n");
    EXPECT_EQ(h.reader.CurPos.MinTravel[0], 1);
}

TEST_F(GCodeReaderTest, thePictureHoldsTheBulgeOfEveryArc) {
    // The coordinate words of a slot end at X120, but its rounded end reaches X135: a picture
    // fitted to the words alone would cut it off. The cut extents stay what the words say.
    const struct {
        const char *name;
        const char *text;
        std::array<double, 2> min, max;
        double maxCutX;
    } cases[] = {
        {"slot end", "G0 X20 Y10\nG1 X120\nG3 X120 Y40 I0 J15\n", {20, 10}, {135, 40}, 120},
        {"full circle", "G0 X10 Y0\nG2 X10 Y0 I-10 J0\n", {-10, -10}, {10, 10}, 10},
        {"inches", "G20\nG0 X1 Y0\nG3 X1 Y1 I0 J0.5\n", {1, 0}, {1.5, 1}, 1},
        {"quarter inside its ends", "G0 X10 Y0\nG3 X0 Y10 I-10 J0\n", {0, 0}, {10, 10}, 0},
        // Where the machine goes: from (10, 0) round the origin out to (10, 10), as the
        // controller's arc of growing radius; the bulge is that of its larger radius.
        {"relative moves are taken where they go",
         "G91\nG0 X10 Y0\nG3 X0 Y10 I-10 J0\n",
         {10, 0},
         {std::sqrt(200.0), 10},
         10},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (QByteArray(c.text).startsWith("G20"))
            m_dialogs->expect(QStringLiteral(
                "Your Unit Size has been changed to Inches to match the tap file being loaded."));
        h.load(c.text);
        const TGValue &p = h.reader.CurPos;
        for (int a = 0; a < 2; ++a) {
            EXPECT_NEAR(p.MinTravel[std::size_t(a)], c.min[std::size_t(a)], 1e-9) << "axis " << a;
            EXPECT_NEAR(p.MaxTravel[std::size_t(a)], c.max[std::size_t(a)], 1e-9) << "axis " << a;
        }
        EXPECT_NEAR(p.MaxCut[0], c.maxCutX, 1e-9);
    }
}

TEST_F(GCodeReaderTest, headerCommentsGiveMaterialSizeCornerAndDiameter) {
    const struct {
        const char *name;
        const char *line;
        double originX, originY;
        const char *origin;
        double dia;
    } cases[] = {
        {"material size", "( X= 24.0000, Y= 18.0000, Z= 0.7500 )", 24, 18, "", 0},
        {"material size with commas", "( X= 24,5000, Y= 18,2500, Z= 0,7500 )", 24.5, 18.25, "", 0},
        {"size without Y", "( X= 24.0000 )", 0, 0, "", 0},
        {"corner", "( XY Origin for Material = Bottom Left Corner)", 0, 0, "Bottom Left Corner", 0},
        // The text is not trimmed: a blank before ")" stays and matches no corner later.
        {"corner with a blank", "( XY Origin for Material = Top Right Corner )", 0, 0, "Top Right Corner ",
         0},
        {"cylinder", "( Cylinder Dia = 2.5000 )", 0, 0, "", 2.5},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        h.load(QByteArray("%\n") + c.line + "\nG1 X1\n");
        EXPECT_DOUBLE_EQ(h.reader.OriginX, c.originX);
        EXPECT_DOUBLE_EQ(h.reader.OriginY, c.originY);
        EXPECT_EQ(h.reader.Origin, QString::fromLatin1(c.origin));
        EXPECT_DOUBLE_EQ(h.reader.Dia, c.dia);
    }
}

TEST_F(GCodeReaderTest, headersAreReadOnlyInTheFirstNineLinesOfTheFirstPass) {
    h.load(numberedLines(9) + "( X= 24.0000, Y= 18.0000, Z= 0.7500 )\n");
    EXPECT_EQ(h.reader.OriginX, 0);
    h.load(numberedLines(8) + "( X= 24.0000, Y= 18.0000, Z= 0.7500 )\n");
    EXPECT_EQ(h.reader.OriginX, 24);
    h.reader.OriginX = 0;
    h.displayPass();
    EXPECT_EQ(h.reader.OriginX, 0);
}

TEST_F(GCodeReaderTest, aHeaderNumberThatIsNoNumberFailsTheLoad) {
    try {
        h.load("%\n( X= abc, Y= 1.0, Z= 2.0 )\n");
        FAIL() << "no error";
    } catch (const Exception &e) {
        EXPECT_EQ(
            e.message(),
            QStringLiteral("Error in ProcessFile. Error in ProcessFile. 'abc' is not a number (line 2)"));
    }
}

TEST_F(GCodeReaderTest, G21EarlyInABlockSwitchesTheUnitOnce) {
    int updates = 0;
    h.reader.setUpdateUnits([&] { ++updates; });
    h.kvx.UnitSize = UsInches;
    m_dialogs->expect(
        QStringLiteral("Your Unit Size has been changed to Millimeters to match the tap file being loaded."));
    // 0-based line 9: the tenth line.
    h.load(numberedLines(9) + "G21\nG1 X1\n");
    EXPECT_EQ(h.kvx.UnitSize, EuMillimeter);
    EXPECT_EQ(updates, 1);
    // The later passes find the unit already matching: no second message.
    h.displayPass();
    h.displayPass();
    EXPECT_EQ(updates, 1);
}

// A file that flipped G20/G21 at the start of every block asked for an OK at every flip, in every
// pass. One load tells once, naming the unit it ends in.
TEST_F(GCodeReaderTest, aFileFlippingUnitsIsToldOncePerLoadNamingTheFinalUnit) {
    QByteArray flips; // 24 flips in the first lines, G20 first, G21 last
    for (int i = 0; i < 12; ++i)
        flips += "G20\nG21\n";
    QByteArray blocks; // three blocks, each starting with the flips: 71 switches
    for (int b = 0; b < 3; ++b)
        blocks += flips + numberedLines(LineTable::BlockSize - 24);
    const struct {
        const char *name;
        TUnitSize before;
        QByteArray file;
        TUnitSize after;
        const char *message;
    } cases[] = {
        {"flips ending in millimetres", EuMillimeter, flips + "G1 X1\n", EuMillimeter,
         "Your Unit Size has been changed to Millimeters to match the tap file being loaded."},
        {"flips over three blocks", EuMillimeter, blocks + "G1 X1\n", EuMillimeter,
         "Your Unit Size has been changed to Millimeters to match the tap file being loaded."},
        {"flips ending in inches", EuMillimeter, flips + "G20\n", UsInches,
         "Your Unit Size has been changed to Inches to match the tap file being loaded."},
        {"an error after the flips still tells", UsInches, flips + "G1 X1..\n", EuMillimeter,
         "Your Unit Size has been changed to Millimeters to match the tap file being loaded."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        int updates = 0;
        h.reader.setUpdateUnits([&] { ++updates; });
        h.kvx.UnitSize = c.before;
        m_dialogs->expect(QString::fromLatin1(c.message));
        const auto shownBefore = m_dialogs->shown().size();
        try {
            h.load(c.file);
            h.displayPass();
            h.displayPass();
        } catch (const Exception &) {
        }
        EXPECT_EQ(h.kvx.UnitSize, c.after);
        EXPECT_GT(updates, 0);
        EXPECT_EQ(m_dialogs->pending(), 0);
        EXPECT_EQ(m_dialogs->shown().size() - shownBefore, 1);
    }
}

TEST_F(GCodeReaderTest, G21LateInABlockLeavesTheUnit) {
    int updates = 0;
    h.reader.setUpdateUnits([&] { ++updates; });
    h.kvx.UnitSize = UsInches;
    h.load(numberedLines(29) + "G21\nG1 X1\n");
    EXPECT_EQ(h.kvx.UnitSize, UsInches);
    EXPECT_EQ(updates, 0);
}

TEST_F(GCodeReaderTest, G20SwitchesToInches) {
    h.kvx.UnitSize = EuMillimeter;
    m_dialogs->expect(
        QStringLiteral("Your Unit Size has been changed to Inches to match the tap file being loaded."));
    h.load("G20\nG1 X1\n");
    EXPECT_EQ(h.kvx.UnitSize, UsInches);
    // The conversion factor is UpdateUnits' business, not the reader's.
    EXPECT_EQ(h.kvx.UnitConversion, 1.0);
}

TEST_F(GCodeReaderTest, longFilesAreReadInBlocksOf20001Lines) {
    QByteArray file = numberedLines(20001, "G1 X1 Y1");
    file += "G0 X7\n";
    std::vector<std::pair<int, int>> blocks;
    std::vector<double> entryZeroX;
    std::vector<int> entryOneG;
    h.load(file);
    h.displayPass([&](int first, int last) {
        blocks.emplace_back(first, last);
        entryZeroX.push_back(table().aX[0]);
        entryOneG.push_back(table().aG[1]);
    });
    ASSERT_EQ(blocks, (std::vector<std::pair<int, int>>{{0, 20000}, {20001, 20001}}));
    EXPECT_EQ(entryZeroX[1], 7);
    // The second block's entries beyond its one line keep the first block's coordinates but no G.
    EXPECT_EQ(entryOneG[1], -1);
    EXPECT_EQ(table().aX[1], 1);

    // An error in the second block names the file line, not the table entry.
    file += "G1 X1..\n";
    try {
        h.load(file);
        FAIL() << "no error";
    } catch (const Exception &e) {
        EXPECT_TRUE(e.message().endsWith(QStringLiteral("'X1..' is not a number (line 20003)"))) << e.what();
    }
}

TEST_F(GCodeReaderTest, ProcessFileRefusesARangeThatIsNoBlock) {
    h.load(numberedLines(3));
    EXPECT_THROW(h.reader.ProcessFile(0, 3), Exception);
    EXPECT_THROW(h.reader.ProcessFile(-1, 1), Exception);
    EXPECT_NO_THROW(h.reader.ProcessFile(1, 2));
    EXPECT_EQ(table().aX[1], 1);
}

TEST_F(GCodeReaderTest, ProcessGCodeReadsOneTextLine) {
    h.reader.ProcessGCode(QStringLiteral("G2 X1,5 Y2 I3 J4"), 7);
    EXPECT_EQ(table().aG[7], 2);
    EXPECT_EQ(table().aX[7], 1.5);
    EXPECT_EQ(h.reader.CurPos.J, 4);
    EXPECT_THROW(h.reader.ProcessGCode(QStringLiteral("G1 X1"), LineTable::BlockSize), Exception);
}

TEST_F(GCodeReaderTest, textOutsideASCIIIsReadAlike) {
    h.load("G1 X1 (Fräse 3 mm)\nG1 Y2 (é)\n");
    EXPECT_EQ(table().aX[0], 1);
    EXPECT_EQ(table().aG[1], 1);
    EXPECT_EQ(h.reader.CurPos.Text, QStringLiteral("G1 Y2 (é)"));
    // A letter outside ASCII is an ignored word whose number is still read.
    h.load("G1 X1 é2\n");
    EXPECT_EQ(table().aX[0], 1);
    EXPECT_THROW(h.load("G1 Y2 Zé\n"), Exception);
}

// A line that is only a byte-order mark decodes to no text at all; the reader once took its first
// character anyway (an assertion in a debug build, a read past the end in a release build).
TEST_F(GCodeReaderTest, aByteOrderMarkInsideTheFileReadsAsNothing) {
    const struct {
        const char *name;
        QByteArray file;
        char16_t gType; // of the mark's line, table entry 2
        double x;       // after the whole file
    } cases[] = {
        {"a line of only the mark", "G21\nG0 X1 Y1\n\xEF\xBB\xBF\nG1 X2 Y2 F100", u' ', 2},
        {"the mark before a move", "G21\nG0 X1 Y1\n\xEF\xBB\xBFG1 X3 Y2 F100\n", u'G', 3},
        {"the mark before a comment", "G21\nG0 X1 Y1\n\xEF\xBB\xBF(X9 Y9)\n", u'(', 1},
        {"the mark as the last bytes", "G21\nG0 X1 Y1\n\xEF\xBB\xBF", u' ', 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        h.load(c.file);
        h.displayPass();
        EXPECT_EQ(table().aGType[2], c.gType);
        EXPECT_EQ(h.reader.CurPos.X, c.x);
    }
}

// A word of hundreds of nines once reached the picture and the extents as an infinity. The reader
// refuses coordinates beyond a million millimetres in the line's unit, naming the line, as the
// controller does; A and N are not limited.
TEST_F(GCodeReaderTest, coordinatesBeyondAnyMachinesReachStopThePassNamingTheLine) {
    const QByteArray nines(200, '9');
    const QString inches =
        QStringLiteral("Your Unit Size has been changed to Inches to match the tap file being loaded.");
    const struct {
        const char *name;
        TUnitSize unit; // shown before the load
        QByteArray file;
        const char *message; // null: read without error
    } cases[] = {
        {"X of 200 nines", EuMillimeter, "G0 X1\nG0 X" + nines + "\n", "X1e+200 lies"},
        {"Y negative beyond", EuMillimeter, "G0 Y-1000000.5\n",
         "Y-1000000.5 lies beyond the reach of any machine (at most 1000000 mm) (line 1)"},
        {"Z at the limit", EuMillimeter, "G0 Z-1000000\n", nullptr},
        {"within in millimetres", EuMillimeter, "G21\nG0 X39371\n", nullptr},
        {"beyond in inches", UsInches, "G20\nG0 X39371\n",
         "X39371 lies beyond the reach of any machine (at most 1000000 mm) (line 2)"},
        {"the inch display's unit until the file names one", UsInches, "G0 X39371\n", "(line 1)"},
        {"unit switch later on the same line", EuMillimeter, "G0 X39371 G20\n", "(line 1)"},
        {"I", EuMillimeter, "G2 X0 Y0 I2000000 J0\n", "I2000000 lies"},
        {"J", EuMillimeter, "G2 X0 Y0 I0 J-2000000\n", "J-2000000 lies"},
        {"K", EuMillimeter, "G18 G2 X0 Z0 K2000000\n", "K2000000 lies"},
        {"R", EuMillimeter, "G2 X1 Y0 R2000000\n", "R2000000 lies"},
        {"after a comment the controller reads on", EuMillimeter, "G0 (move) X2000000\n", "X2000000 lies"},
        {"A turns on without limit", EuMillimeter, "G0 A1000000000\n", nullptr},
        {"line number", EuMillimeter, "N" + nines + " G0 X1\n", nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        h.kvx.UnitSize = c.unit;
        if (c.unit == EuMillimeter && c.file.contains("G20"))
            m_dialogs->expect(inches);
        try {
            h.load(c.file);
            EXPECT_EQ(c.message, nullptr) << "no error";
        } catch (const Exception &e) {
            ASSERT_NE(c.message, nullptr) << e.message().toStdString();
            EXPECT_TRUE(
                e.message().startsWith(QStringLiteral("Error in ProcessFile. Error in ProcessFile. ")));
            EXPECT_TRUE(e.message().contains(QString::fromLatin1(c.message))) << e.message().toStdString();
        }
    }
}

// Records what the later passes hand over, and the parse state each transform sees.
class RecordingTransforms : public GCodeLineTransforms {
public:
    explicit RecordingTransforms(const GCodeReader &reader)
        : m_reader(reader) {}
    bool virtualTableActive() const override { return virtualOn; }
    bool aAxisActive() const override { return aAxisOn; }
    void appendVirtualLine(const QString &line) override { events << QStringLiteral("v text ") + line; }
    void AddVirtualLine(const MotionLine &line) override {
        events << QStringLiteral("v %1 X=%2 %3").arg(line.index).arg(line.end[0]).arg(line.text);
        EXPECT_EQ(line.end[0], m_reader.pathState().position()[0]) << "the line ends where the path stands";
    }
    void appendAAxisLine(const QString &line) override { events << QStringLiteral("a text ") + line; }
    void AddFourthAxisLine(const MotionLine &line) override {
        events << QStringLiteral("a %1 X=%2 %3").arg(line.index).arg(line.end[0]).arg(line.text);
    }

    bool virtualOn = false;
    bool aAxisOn = false;
    QStringList events;

private:
    const GCodeReader &m_reader;
};

TEST_F(GCodeReaderTest, laterPassesHandEachLineToTheTransforms) {
    RecordingTransforms transforms(h.reader);
    h.reader.setTransforms(&transforms);
    transforms.virtualOn = true;
    h.load("G0 X1 Y2\nM3  S1000\n g1 X3\n\nG1 X4\n");
    EXPECT_TRUE(transforms.events.isEmpty()) << "the header pass feeds no transform";

    h.displayPass();
    // A move is read first (normalised: G0 became G00), then handed over with what the modal reading
    // knows of it. A motion line in lower case after a blank moves the machine like any other: it is
    // handed to the rewrite too, not copied as it stands (that would cut it uncorrected).
    EXPECT_EQ(transforms.events,
              (QStringList{QStringLiteral("v 0 X=1 G00 X1 Y2"), QStringLiteral("v text M3 S1000"),
                           QStringLiteral("v 2 X=3  g1 X3"), QStringLiteral("v text "),
                           QStringLiteral("v 4 X=4 G1 X4")}));

    transforms.events.clear();
    transforms.virtualOn = false;
    transforms.aAxisOn = true;
    h.displayPass();
    EXPECT_EQ(transforms.events.size(), 5);
    EXPECT_EQ(transforms.events.first(), QStringLiteral("a 0 X=1 G00 X1 Y2"));
}

TEST(GCodeLinesTest, splitsAtEveryKindOfLineEnd) {
    const struct {
        const char *name;
        QByteArray text;
        QStringList lines;
    } cases[] = {
        {"LF", "a\nb\n", {"a", "b"}},
        {"last line without end", "a\nb", {"a", "b"}},
        {"CR LF", "a\r\nb\r\n", {"a", "b"}},
        {"lone CR", "a\rb\r", {"a", "b"}},
        {"mixed", "a\r\n\rb\nc", {"a", "", "b", "c"}},
        {"empty file", "", {}},
        {"one empty line", "\n", {""}},
        {"byte order mark", "\xEF\xBB\xBFG1\n", {"G1"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        GCodeLines lines;
        lines.setText(c.text);
        QStringList got;
        for (int n = 0; n < lines.count(); ++n)
            got << lines.line(n);
        EXPECT_EQ(got, c.lines);
    }
}

TEST(GCodeLinesTest, aMissingFileIsAnErrorNamingIt) {
    GCodeLines lines;
    try {
        lines.loadFromFile(QStringLiteral("/nonexistent/job.tap"));
        FAIL() << "no error";
    } catch (const Exception &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("/nonexistent/job.tap")));
    }
}

} // namespace
