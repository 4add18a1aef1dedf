// The G-code colouring: the token table line by line, the attribute each kind shows with, and
// the lazy styling that keeps a jump into a million-line file cheap.

#include "gcode/GCodeDockable.h"
#include "gcode/GCodeTokenizer.h"
#include "gcode/SynHighlighterGCode.h"

#include <Qsci/qsciscintilla.h>

#include <QCoreApplication>
#include <QStringList>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One token as its text and kind, so an expectation reads as the characters a user sees rather
// than as offsets.
struct TokenRun {
    std::string text;
    TtkTokenKind kind;
};

// Cuts each token's start and length out of the line. Tokens are taken to lie inside the line,
// because the int fields are cast to size_t without a check.
std::vector<TokenRun> runsOf(std::string_view line) {
    std::vector<TokenRun> runs;
    for (const GCodeToken &t : GCodeTokenizer::tokenize(line))
        runs.push_back(
            {std::string(line.substr(static_cast<std::size_t>(t.start), static_cast<std::size_t>(t.length))),
             t.kind});
    return runs;
}

// Turns runs into "[text|Kind]" pieces. For example, {"G1", tkGCode}, {".5", tkNumber} gives
// "[G1|GCode][.5|Number]", so a failing EXPECT_EQ prints both token lists in full.
std::string show(const std::vector<TokenRun> &runs) {
    // Indexed by the kind's value, so the order must follow TtkTokenKind's order.
    static const char *names[] = {"Axis", "Comment", "GCode", "LineNo", "MCode",
                                  "Null", "Number",  "Space", "TSF",    "Unknown"};
    std::string out;
    for (const TokenRun &r : runs)
        out += "[" + r.text + "|" + names[r.kind] + "]";
    return out;
}

// Each case lists a whole line's runs. Among them: a code word stops before its point ("G1.5"). A
// minus after "e" starts a new number ("-2.5e", "-3"). An unclosed parenthesis, a leading slash or
// a semicolon colours the rest of the line as comment. Each line end is its own space run. An
// empty line gives no runs. The null case is built with an explicit length of 4 so the embedded
// zero byte stays in the string.
TEST(HighlighterTest, tokenizerTable) {
    const struct {
        std::string line;
        std::vector<TokenRun> runs;
    } cases[] = {
        {"N10 G01 X1.5 (cut)",
         {{"N10", tkLineNo},
          {" ", tkSpace},
          {"G01", tkGCode},
          {" ", tkSpace},
          {"X", tkAxis},
          {"1.5", tkNumber},
          {" ", tkSpace},
          {"(cut)", tkComment}}},
        {"G1.5", {{"G1", tkGCode}, {".5", tkNumber}}},
        {"F1,200", {{"F1,200", tkTSF}}},
        {"N10.5", {{"N10", tkLineNo}, {".5", tkNumber}}},
        {"1E3", {{"1E3", tkNumber}}},
        {"E5", {{"E", tkUnknown}, {"5", tkNumber}}},
        {"(no end G1 X5", {{"(no end G1 X5", tkComment}}},
        {"(a) M3", {{"(a)", tkComment}, {" ", tkSpace}, {"M3", tkMCode}}},
        {"*star", {{"*star", tkComment}}},
        // A semicolon comment was coloured word by word as code.
        {"G1 X1 ; cut (fast) G0",
         {{"G1", tkGCode},
          {" ", tkSpace},
          {"X", tkAxis},
          {"1", tkNumber},
          {" ", tkSpace},
          {"; cut (fast) G0", tkComment}}},
        {";", {{";", tkComment}}},
        {";a\r\nG1", {{";a", tkComment}, {"\r\n", tkSpace}, {"G1", tkGCode}}},
        {"/G1 X1", {{"/G1 X1", tkComment}}},
        {"$1Fz", {{"$1F", tkNumber}, {"z", tkAxis}}},
        {"1..5", {{"1", tkNumber}, {"..5", tkNumber}}},
        {"0x1Fg", {{"0x1F", tkNumber}, {"g", tkGCode}}},
        {"-2.5e-3", {{"-2.5e", tkNumber}, {"-3", tkNumber}}},
        {"s1000 t2.5 f.5",
         {{"s1000", tkTSF}, {" ", tkSpace}, {"t2.5", tkTSF}, {" ", tkSpace}, {"f.5", tkTSF}}},
        {"m05", {{"m05", tkMCode}}},
        {"abcdhijkpqrwxyz",
         {{"a", tkAxis},
          {"b", tkAxis},
          {"c", tkAxis},
          {"d", tkAxis},
          {"h", tkAxis},
          {"i", tkAxis},
          {"j", tkAxis},
          {"k", tkAxis},
          {"p", tkAxis},
          {"q", tkAxis},
          {"r", tkAxis},
          {"w", tkAxis},
          {"x", tkAxis},
          {"y", tkAxis},
          {"z", tkAxis}}},
        {"LOUV%", {{"L", tkUnknown}, {"O", tkUnknown}, {"U", tkUnknown}, {"V", tkUnknown}, {"%", tkUnknown}}},
        {" \t X", {{" \t ", tkSpace}, {"X", tkAxis}}},
        {"G1\r\nX", {{"G1", tkGCode}, {"\r\n", tkSpace}, {"X", tkAxis}}},
        {"\n\n", {{"\n", tkSpace}, {"\n", tkSpace}}},
        {std::string("G1\0X", 4), {{"G1", tkGCode}, {std::string(1, '\0'), tkNull}, {"X", tkAxis}}},
        {"\xC3\x9C"
         "G1",
         {{"\xC3\x9C", tkUnknown}, {"G1", tkGCode}}},
        {"", {}},
    };
    for (const auto &c : cases) {
        // The trace is the expected runs, which pick out the failing case in the loop.
        SCOPED_TRACE(show(c.runs));
        const std::vector<TokenRun> got = runsOf(c.line);
        EXPECT_EQ(show(got), show(c.runs));
    }
}

TEST(HighlighterTest, endOfLineIsANullTokenOnePastTheLine) {
    // Asking for a token at the line's length gives a zero-length null token at that position, not
    // an error.
    EXPECT_EQ(GCodeTokenizer::next("G1", 2), (GCodeToken{2, 0, tkNull}));
    TSynGCodeSyn syn;
    syn.SetLine("G1 X");
    QList<TtkTokenKind> kinds;
    // GetEol turns true once the current token is that null token, so "G1 X" yields exactly three
    // kinds.
    while (!syn.GetEol()) {
        kinds << syn.GetTokenKind();
        syn.Next();
    }
    EXPECT_EQ(kinds, (QList<TtkTokenKind>{tkGCode, tkSpace, tkAxis}));
    // Past the end, the highlighter stays on the null token, which has no attribute and range
    // rsUnKnown.
    EXPECT_EQ(syn.GetTokenKind(), tkNull);
    EXPECT_FALSE(syn.GetTokenAttribute().has_value());
    EXPECT_EQ(syn.GetRange(), rsUnKnown);
}

TEST(HighlighterTest, attributesNamesStylesAndColours) {
    TSynGCodeSyn syn;
    // setDisplayColors turns on the colours. The plain instance built at the end of this test
    // shows what is there without the call.
    syn.setDisplayColors();
    const QColor text(Qt::black);
    const struct {
        TtkTokenKind kind;
        const char *name;
        bool bold;
        bool italic;
        QColor colour;
    } cases[] = {
        {tkComment, "Comment", false, true, QColor(255, 0, 255)},
        {tkAxis, "Axis", true, false, QColor(0, 0, 255)},
        {tkGCode, "GCode", true, false, QColor(0, 128, 0)},
        {tkMCode, "MCode", true, false, QColor(192, 192, 192)},
        {tkLineNo, "Line Number", true, false, QColor(255, 0, 0)},
        {tkTSF, "T, S, F Codes", true, false, text},
        {tkNumber, "Number", false, false, text},
        {tkSpace, "Space", false, false, text},
        {tkUnknown, "Space", false, false, text},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // attributeOf maps a token kind to the style number that description, font and color are
        // queried with.
        const int style = TSynGCodeSyn::attributeOf(c.kind);
        EXPECT_EQ(syn.description(style), QString::fromLatin1(c.name));
        EXPECT_EQ(syn.font(style).bold(), c.bold);
        EXPECT_EQ(syn.font(style).italic(), c.italic);
        EXPECT_EQ(syn.font(style).family(), QStringLiteral("Courier New"));
        EXPECT_EQ(syn.color(style), c.colour);
    }
    EXPECT_STREQ(syn.language(), "General");
    // A role maps to a default attribute: identifiers use GCode, keywords use MCode, and strings
    // have none.
    EXPECT_EQ(TSynGCodeSyn::GetDefaultAttribute(TSynGCodeSyn::RoleIdentifier), TSynGCodeSyn::GCodeAttri);
    EXPECT_EQ(TSynGCodeSyn::GetDefaultAttribute(TSynGCodeSyn::RoleKeyword), TSynGCodeSyn::MCodeAttri);
    EXPECT_FALSE(TSynGCodeSyn::GetDefaultAttribute(TSynGCodeSyn::RoleString).has_value());

    // The transformed-code viewers start without colours: every token in the text colour.
    TSynGCodeSyn plain;
    EXPECT_EQ(plain.color(TSynGCodeSyn::GCodeAttri), text);
}

TEST(HighlighterTest, identifierWordBreakAndKeywordRules) {
    TSynGCodeSyn syn;
    EXPECT_TRUE(syn.IsIdentChar(u'_'));
    EXPECT_TRUE(syn.IsIdentChar(u'g'));
    EXPECT_FALSE(syn.IsIdentChar(u'.'));
    EXPECT_TRUE(syn.IsWordBreakChar(u'('));
    EXPECT_TRUE(syn.IsWordBreakChar(u' '));
    EXPECT_FALSE(syn.IsWordBreakChar(u'X'));
    // The keywords are given unsorted and in mixed case. The lookups below match regardless of
    // case, so "ALPHA" finds "Alpha" and "Zeta" finds "zeta".
    syn.SetKeyWords({QStringLiteral("zeta"), QStringLiteral("Alpha"), QStringLiteral("mid")});
    EXPECT_TRUE(syn.IsKeyword(QStringLiteral("ALPHA")));
    EXPECT_TRUE(syn.IsKeyword(QStringLiteral("Zeta")));
    EXPECT_FALSE(syn.IsKeyword(QStringLiteral("beta")));
}

// Turns a line and a byte column into a document position, then reads the style byte stored there.
// On "N149999 G1 X99 (c)", column 8 is the 'G' of "G1".
int styleAt(QsciScintilla *editor, int line, int column = 0) {
    const long position = editor->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, line) + column;
    return static_cast<int>(editor->SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT, position));
}

// A jump far down colours only what is on screen; scrolling back colours the lines then shown.
TEST(HighlighterTest, stylesOnlyTheLinesOnScreen) {
    QStringList lines;
    for (int i = 0; i < 200000; ++i)
        lines << QStringLiteral("N%1 G1 X%2 (c)").arg(i).arg(i % 100);
    TfrmGCode view;
    view.resize(500, 400);
    view.show();
    view.setLines(lines);
    QsciScintilla *editor = view.GCodeSynEdit();

    // After the jump, the checks read index 149999, one below the number passed.
    view.HighlightGCodeLine(150000);
    // A synchronous repaint makes the editor style the lines it is about to draw, so the counts
    // below see the styling already done.
    editor->viewport()->repaint();
    const int styledAfterJump = view.SynGCodeSyn()->styledLineCount();
    EXPECT_GT(styledAfterJump, 0);
    // Under 1000 of 200000 lines styled shows that only the screenful around the target was
    // coloured.
    EXPECT_LT(styledAfterJump, 1000);
    EXPECT_EQ(styleAt(editor, 149999), TSynGCodeSyn::LineNoAttri);
    EXPECT_EQ(styleAt(editor, 149999, 8), TSynGCodeSyn::GCodeAttri);

    view.HighlightGCodeLine(100);
    editor->viewport()->repaint();
    EXPECT_EQ(styleAt(editor, 99), TSynGCodeSyn::LineNoAttri);
    // On "N99 G1 X99 (c)", column 5 is the '1' of "G1", inside the GCode token.
    EXPECT_EQ(styleAt(editor, 99, 5), TSynGCodeSyn::GCodeAttri);
    // The count now covers both screens, and it still stays far below the file's length.
    EXPECT_LT(view.SynGCodeSyn()->styledLineCount(), 2000);

    // New text forgets the old styling.
    view.setLines(QStringList{QStringLiteral("M3")});
    // The editor settles its new scroll range through the event loop before it paints the text.
    QCoreApplication::processEvents();
    editor->viewport()->repaint();
    EXPECT_EQ(styleAt(editor, 0), TSynGCodeSyn::MCodeAttri);

    // So does new text of as many lines as the old, which the view fills without change notices.
    view.setLines(QStringList{QStringLiteral("G1")});
    QCoreApplication::processEvents();
    editor->viewport()->repaint();
    // One line replaced by one line still gets restyled, so "G1" shows as GCode, not with M3's
    // style.
    EXPECT_EQ(styleAt(editor, 0), TSynGCodeSyn::GCodeAttri);
}

} // namespace
