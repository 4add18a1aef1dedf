// The G-code text view: filling it in one piece, following a line, and closing.

#include "core/Exceptions.h"
#include "gcode/GCodeDockable.h"
#include "gcode/GCodeLines.h"

#include <Qsci/qsciscintilla.h>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QStringList>

#include <gtest/gtest.h>

namespace {

// Sends a raw Scintilla message with only a wParam and returns the result as a position or length,
// for comparing selections and lines.
long send(QsciScintilla *editor, unsigned int message, unsigned long wParam = 0) {
    return editor->SendScintilla(message, wParam);
}

TEST(TextViewTest, highlightPutsTheLineOnTopAndSelectsItWhole) {
    QStringList lines;
    for (int i = 1; i <= 1000; ++i)
        lines << QStringLiteral("N%1 G1 X%1").arg(i);
    TfrmGCode view;
    view.resize(400, 300);
    view.show();
    view.setLines(lines);
    QsciScintilla *editor = view.GCodeSynEdit();

    const struct {
        int value;
        int line; // 0-based line expected on top and selected
    } cases[] = {{1, 0}, {500, 499}, {0, 0}, {5000, 999}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        view.HighlightGCodeLine(c.value);
        const long start =
            send(editor, QsciScintillaBase::SCI_POSITIONFROMLINE, static_cast<unsigned long>(c.line));
        // The expected selection ends at the start of the next line, so it includes the line end;
        // on the last line it runs to the document's length.
        const long end = c.line + 1 < view.lineCount() ? send(editor, QsciScintillaBase::SCI_POSITIONFROMLINE,
                                                              static_cast<unsigned long>(c.line + 1))
                                                       : send(editor, QsciScintillaBase::SCI_GETLENGTH);
        EXPECT_EQ(send(editor, QsciScintillaBase::SCI_GETSELECTIONSTART), start);
        EXPECT_EQ(send(editor, QsciScintillaBase::SCI_GETSELECTIONEND), end);
        if (c.line < 900) { // near the end the editor stops at the last line
            EXPECT_EQ(send(editor, QsciScintillaBase::SCI_GETFIRSTVISIBLELINE), c.line);
        }
    }
}

TEST(TextViewTest, fillReplacesTheTextReadOnlyWithoutUndo) {
    TfrmGCode view;
    GCodeLines lines;
    // CRLF, CR and LF line ends are mixed, and the last line has none: four lines in both counts.
    lines.setText("G0 X0\r\nG1 X1\rG1 X2\nM5");
    view.setLines(lines);
    QsciScintilla *editor = view.GCodeSynEdit();
    EXPECT_EQ(view.lineCount(), 4);
    EXPECT_EQ(view.fileLineCount(), 4);
    // The editor's line keeps its line end, here as a plain LF.
    EXPECT_EQ(editor->text(2), QStringLiteral("G1 X2\n"));
    EXPECT_TRUE(editor->isReadOnly());
    // The fill leaves nothing to undo, so the user cannot step back to an empty or earlier view.
    EXPECT_FALSE(editor->isUndoAvailable());

    // The `QStringList` overload replaces the previous text entirely; one line without a line end
    // gives exactly that text.
    view.setLines(QStringList{QStringLiteral("( one )")});
    EXPECT_EQ(view.lineCount(), 1);
    EXPECT_EQ(editor->text(), QStringLiteral("( one )"));
    view.clearLines();
    EXPECT_EQ(editor->text(), QString());
    EXPECT_EQ(view.fileLineCount(), 0);
}

TEST(TextViewTest, theFilesOwnLineCountIgnoresTheEditorsLineAfterTheLastLineEnd) {
    // The load compares the two counts to decide whether the view must be filled again: a file
    // that ends with a line end (most do) must not be put in the view twice.
    const struct {
        const char *text;
        int fileLines;
    } cases[] = {
        {"G0 X0\nG1 X1\n", 2},
        {"G0 X0\r\nG1 X1\r\n", 2},
        {"G0 X0\nG1 X1", 2},
        {"G0 X0\n\n", 2},
        {"\n", 1},
        {"M5", 1},
    };
    // Each case uses a fresh view. In "G0 X0\n\n" the blank second line counts, but the empty
    // position after the final line end does not.
    for (const auto &c : cases) {
        TfrmGCode view;
        GCodeLines lines;
        lines.setText(c.text);
        ASSERT_EQ(lines.count(), c.fileLines) << c.text;
        view.setLines(lines);
        EXPECT_EQ(view.fileLineCount(), lines.count()) << c.text;
    }
}

TEST(TextViewTest, closingOnlyHidesUntilAllowed) {
    TfrmGCode view;
    view.show();
    QCloseEvent refused;
    // While `AllowClose` is false, the close event is refused yet the view is hidden.
    QCoreApplication::sendEvent(&view, &refused);
    EXPECT_FALSE(refused.isAccepted());
    EXPECT_FALSE(view.isVisible());

    view.AllowClose = true;
    QCloseEvent allowed;
    QCoreApplication::sendEvent(&view, &allowed);
    EXPECT_TRUE(allowed.isAccepted());
}

} // namespace

namespace {

TEST(TextViewTest, aLongFileGoesInByWholeLinesWithTheProgramAnsweringBetween) {
    QByteArray text;
    // The text is built until it passes three `ChunkBytes`, so the fill needs more than one piece.
    for (int i = 0; text.size() < 3 * TfrmGCode::ChunkBytes; ++i)
        text += "G1 X" + QByteArray::number(i) + " Y" + QByteArray::number(i * 2) + " F300\n";
    GCodeLines lines;
    lines.setText(text);
    TfrmGCode view;
    QsciScintilla *editor = view.GCodeSynEdit();
    int pieces = 0;
    bool wholeLines = true;
    // The callback runs between pieces. Checking the last character for '\n' shows that each piece
    // ends on a line end.
    view.setLines(lines, [&] {
        ++pieces;
        const long length = editor->SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
        wholeLines =
            wholeLines && editor->SendScintilla(QsciScintillaBase::SCI_GETCHARAT, length - 1) == '\n';
    });
    EXPECT_GE(pieces, 2);
    EXPECT_TRUE(wholeLines) << "a view shown between pieces never holds half a line";
    EXPECT_EQ(view.fileLineCount(), lines.count());
    EXPECT_EQ(editor->text().toUtf8(), text);
    EXPECT_TRUE(editor->isReadOnly());

    // A stop between pieces ends the fill; the view is read-only with what it got.
    EXPECT_THROW(view.setLines(lines, [] { throw HardStopException(QStringLiteral("stopped")); }),
                 HardStopException);
    EXPECT_TRUE(editor->isReadOnly());
    EXPECT_FALSE(editor->isUndoAvailable());
    EXPECT_LT(view.fileLineCount(), lines.count());
}

} // namespace
