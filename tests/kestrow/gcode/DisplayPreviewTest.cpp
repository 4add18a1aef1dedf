// Loading a file through the preview: the three passes and what the owner's hooks see, the header
// values, block boundaries, and the files that must not bring the program down.

#include "kestrow/gcode/DisplayTestSupport.h"
#include "kestrow/gcode/LocaleGuard.h"

#include "gcode/GCodeLines.h"
#include "gcode/GValue.h"

#include "core/Exceptions.h"

#include <QDir>

#include <gtest/gtest.h>

#include <optional>

using namespace DisplayTest;

namespace {

const QColor LineColour{128, 0, 0};

QString errorOf(PreviewHarness &h, const QString &path) {
    try {
        h.preview->DisplayController(path);
    } catch (const Exception &e) {
        return e.message();
    }
    return {};
}

TEST(DisplayPreviewTest, headerGivesMaterialSizeAndZeroCorner) {
    const struct {
        const char *file;
        TZeroLocation zero;
        const char *material;
    } cases[] = {
        {"header_bottom_left.tap", ZeroFrontLeft, "X=24 Y=18"},
        // A blank before ")" stays in the corner's text, which then matches no corner.
        {"header_blank_before_paren.tap", ZeroCenter, "X=24 Y=18"},
        // Without a size line the toolpath's own size is shown.
        {"header_top_right.tap", ZeroTopRight, "X=5 Y=4"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        PreviewHarness h;
        EXPECT_EQ(h.preview->materialSizeText(), QStringLiteral("NA"));
        h.preview->DisplayController(dataFile(QString::fromLatin1(c.file)));
        EXPECT_EQ(h.preview->ZeroLocation, c.zero);
        EXPECT_EQ(h.preview->materialSizeText(), QString::fromLatin1(c.material));
    }
}

// The size and the fit come from where the machine goes: a square written with relative moves
// once showed the size of its words read as positions (X=40 Y=40 for a 20 mm square at 10, 10).
TEST(DisplayPreviewTest, materialSizeIsThatOfThePathTheMachineFollows) {
    const struct {
        const char *name;
        const char *job;
        const char *material;
    } cases[] = {
        {"a relative square", "G0 X10 Y10\nG91\nG1 X20 F100\nY20\nX-20\nY-20\nG90\n", "X=30 Y=30"},
        {"a line after a comment", "G0 X-5 Y-5\n(cut) G1 X25 Y15 F100\n", "X=30 Y=20"},
        {"drilled holes", "G0 Z5\nG81 X10 Y10 Z-1 R1 F100\nX30 Y20\nG80\n", "X=30 Y=20"},
        // A post's retract and home moves are the machine's, not the job's.
        {"moves in machine coordinates", "G0 X10 Y5\nG1 X30 Y10 F100\nG53 G0 X-200\nG28 G91 X0 Y0\n",
         "X=30 Y=10"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        PreviewHarness h;
        h.show(c.job);
        EXPECT_EQ(h.preview->materialSizeText(), QString::fromLatin1(c.material));
    }
}

// The label once showed the toolpath's binary noise ("X=16.509999999999998") and, in a locale
// with group separators, "X=12,345.5", which reads as two numbers.
TEST(DisplayPreviewTest, materialSizeShowsAtMostFourDecimalsAndNoGroupSeparator) {
    const struct {
        const char *name;
        QLocale locale;
        QByteArray file;
        const char *material;
    } cases[] = {
        {"size of the toolpath", LocaleGuard::point(), "G0 X0 Y0\nG1 X1.3 Y0.1 F100\nG1 X16.51 Y17.67\n",
         "X=16.51 Y=17.67"},
        {"header rounded to four decimals", LocaleGuard::point(), "( X= 16.512345, Y= 17.66666666, Z= 1 )\n",
         "X=16.5123 Y=17.6667"},
        {"no group separator", LocaleGuard::point(), "( X= 12345.5, Y= 1000000, Z= 1 )\n",
         "X=12345.5 Y=1000000"},
        {"comma locale", LocaleGuard::comma(), "( X= 12345.25, Y= 0.00004, Z= 1 )\n", "X=12345,25 Y=0"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        LocaleGuard locale(c.locale);
        PreviewHarness h;
        h.show(c.file);
        EXPECT_EQ(h.preview->materialSizeText(), QString::fromLatin1(c.material));
    }
}

TEST(DisplayPreviewTest, loadRunsTheHooksInOrder) {
    PreviewHarness h;
    QStringList calls;
    ToolpathHooks hooks;
    hooks.showLines = [&](const GCodeLines &lines) {
        calls << QStringLiteral("showLines %1").arg(lines.count());
    };
    hooks.checkVirtual = [&] {
        calls << QStringLiteral("checkVirtual viewable=%1").arg(h.preview->FileIsViewable);
    };
    hooks.UpdateUnits = [&] { calls << QStringLiteral("UpdateUnits"); };
    hooks.writeWorkingFiles = [&](bool completed) {
        calls << QStringLiteral("writeWorkingFiles completed=%1").arg(completed);
    };
    h.preview->setHooks(hooks);
    h.preview->DisplayController(dataFile(QStringLiteral("square.tap")));
    EXPECT_EQ(calls,
              (QStringList{QStringLiteral("showLines 6"), QStringLiteral("checkVirtual viewable=1"),
                           QStringLiteral("UpdateUnits"), QStringLiteral("writeWorkingFiles completed=1")}));
    EXPECT_TRUE(h.preview->ScanSetupComplete());
    EXPECT_TRUE(h.preview->FileIsViewable);
}

// An error in the drawn passes still reaches the working files, told that the passes failed (so
// that no working file of a failed pass is written), then travels on.
TEST(DisplayPreviewTest, workingFilesHearOfAFailedDrawnPass) {
    PreviewHarness h;
    std::optional<bool> completed;
    ToolpathHooks hooks;
    hooks.checkVirtual = [] { throw Exception(QStringLiteral("virtual table broken")); };
    hooks.writeWorkingFiles = [&](bool passesCompleted) { completed = passesCompleted; };
    h.preview->setHooks(hooks);
    EXPECT_EQ(errorOf(h, dataFile(QStringLiteral("square.tap"))), QStringLiteral("virtual table broken"));
    EXPECT_EQ(completed, std::optional<bool>(false));
}

TEST(DisplayPreviewTest, badNumberIsRefusedWithTheChainOfPrefixes) {
    PreviewHarness h;
    bool written = false;
    ToolpathHooks hooks;
    hooks.writeWorkingFiles = [&](bool) { written = true; };
    h.preview->setHooks(hooks);
    const QString error = errorOf(h, dataFile(QStringLiteral("bad_number.tap")));
    EXPECT_TRUE(error.startsWith(QStringLiteral("Error in FastDisplay. Error in ProcessFile. ")))
        << error.toStdString();
    EXPECT_TRUE(error.contains(QStringLiteral("XY1"))) << error.toStdString();
    // The header pass failed: the later steps of the load do not run.
    EXPECT_FALSE(written);
}

// The last block of 20,002 lines holds one line and is not drawn; with one more line it is.
TEST(DisplayPreviewTest, blockOfOneLineIsReadButNotDrawn) {
    for (int extra : {1, 2}) {
        SCOPED_TRACE(extra);
        QByteArray text = "G0 X0 Y0\n";
        for (int i = 1; i < 20000; ++i)
            text += "G1 X0 Y0\n";
        text += "G1 X10 Y0\n"; // line 20,001, the end of the first block
        for (int i = 0; i < extra; ++i)
            text += "G1 X10 Y10\n";
        PreviewHarness h;
        h.show(text);
        ASSERT_EQ(h.preview->GCodeList().count(), 20001 + extra);
        // The extents include the last line either way: it was read.
        EXPECT_DOUBLE_EQ(h.preview->CurPos().MaxTravel[1], 10);
        EXPECT_EQ(h.image().pixelColor(200, 298), LineColour);
        EXPECT_EQ(h.image().pixelColor(348, 150), extra == 1 ? White : LineColour);
    }
}

TEST(DisplayPreviewTest, smallAndOddFilesLoadWithoutDrawing) {
    const struct {
        const char *name;
        QByteArray text;
    } cases[] = {
        {"empty", ""},
        {"one line", "G1 X5 Y5\n"},
        {"comments only", "( nothing )\n( to draw )\n"},
        {"no line end", "G1 X5 Y5"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        PreviewHarness h;
        EXPECT_NO_THROW(h.show(c.text));
        EXPECT_TRUE(h.preview->FileIsViewable);
        EXPECT_EQ(countColour(h.image(), LineColour), 0);
    }
}

TEST(DisplayPreviewTest, binaryFileIsRefusedWithThePrefixedError) {
    QByteArray text("\x89PNG\r\n\x1a\n", 8);
    for (int i = 0; i < 4096; ++i)
        text.append(static_cast<char>((i * 37) & 0xFF));
    PreviewHarness h;
    const QString error = errorOf(h, h.write(text, QStringLiteral("picture.tap")));
    EXPECT_TRUE(error.startsWith(QStringLiteral("Error in FastDisplay. Error in ProcessFile. ")))
        << error.toStdString();
}

TEST(DisplayPreviewTest, vanishedFileIsReportedAndTheLastPictureStays) {
    PreviewHarness h;
    const QString path = h.write("G0 X0 Y0\nG1 X10 Y10\n");
    h.preview->DisplayController(path);
    QFile::remove(path);
    const QString error = errorOf(h, path);
    EXPECT_TRUE(error.contains(path)) << error.toStdString();
    EXPECT_EQ(h.preview->GCodeList().count(), 0);
    // A redraw of nothing does not fail either.
    EXPECT_NO_THROW(h.preview->FastDisplay());
}

TEST(DisplayPreviewTest, pathWithNonAsciiCharactersLoads) {
    PreviewHarness h;
    ASSERT_TRUE(QDir(h.dir.path()).mkdir(QStringLiteral("Fräs-Ω")));
    const QString path = h.write(QByteArray("( Würfel )\nG0 X0 Y0\nG1 X10 Y0\nG1 X10 Y10\n"),
                                 QStringLiteral("Fräs-Ω/Würfel.tap"));
    h.preview->DisplayController(path);
    EXPECT_EQ(h.preview->GCodeList().count(), 4);
    EXPECT_EQ(h.image().pixelColor(200, 298), LineColour);
}

// A unit switch in the file is asked once, in the header pass, and applied through the hook.
TEST(DisplayPreviewTest, unitSwitchReachesTheOwner) {
    PreviewHarness h(EuMillimeter);
    auto dialogs = std::make_unique<AcceptAllDialogs>();
    AcceptAllDialogs *shown = dialogs.get();
    auto previous = Dialogs::install(std::move(dialogs));
    int updates = 0;
    ToolpathHooks hooks;
    hooks.UpdateUnits = [&] { ++updates; };
    h.preview->setHooks(hooks);
    h.show("G20\nG0 X0 Y0\nG1 X1 Y1\n");
    // Kept until the end: the count below is read from it.
    const auto mine = Dialogs::install(std::move(previous));
    EXPECT_EQ(shown->shown.size(), 1);
    EXPECT_EQ(h.kvx.UnitSize, UsInches);
    // Once for the switch, once at the end of the load.
    EXPECT_EQ(updates, 2);
}

} // namespace
