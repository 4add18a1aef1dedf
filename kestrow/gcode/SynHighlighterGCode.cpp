/*
 * A QScintilla custom lexer that colours G-code by running GCodeTokenizer::next over each line and
 * mapping token kinds to style numbers. styleText styles only a window of lines near the requested
 * end and passes each unbroken run of unstyled lines to styleLines. styleLines fetches the run's
 * text, tokenizes it line by line and sets all its styles in one call. A per-line record of styled
 * lines is cleared on any text insert or delete, or on a change in line count. A separate token
 * walk (SetLine, Next, GetEol) serves callers that read tokens one at a time.
 */
#include "gcode/SynHighlighterGCode.h"

#include <Qsci/qsciscintilla.h>

#include <QFont>

#include <algorithm>

namespace {

// IsIdentChar tests membership here: ASCII letters, digits and underscore only.
const QString IdentChars = QStringLiteral("_0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
// Where the editor ends a word when it selects by words or moves by them.
const QString WordBreakChars = QStringLiteral(".,;:\"'`!?[](){}^-=+*/\\|<>#$%&@~");

// Lines below the requested end that are styled beyond one screenful, so that a small scroll
// finds its lines already coloured.
constexpr int ExtraLines = 64;

} // namespace

TSynGCodeSyn::TSynGCodeSyn(QObject *parent)
    : QsciLexerCustom(parent) {
    // Every style starts from this monospace font; defaultFont adds italic or bold per style.
    setDefaultFont(editorFont());
}

TSynGCodeSyn::Attribute TSynGCodeSyn::attributeOf(TtkTokenKind kind) {
    switch (kind) {
    case tkAxis:
        return AxisAttri;
    case tkComment:
        return CommentAttri;
    case tkGCode:
        return GCodeAttri;
    case tkLineNo:
        return LineNoAttri;
    case tkMCode:
        return MCodeAttri;
    case tkNumber:
        return NumberAttri;
    case tkTSF:
        return TSFAttri;
    case tkSpace:
    // Spaces and unknown text are drawn plain, like tkNull.
    case tkUnknown:
    case tkNull:
        break;
    }
    // tkNull has no attribute of its own; plain text is what the editor shows for it.
    return SpaceAttri;
}

std::optional<TSynGCodeSyn::Attribute> TSynGCodeSyn::GetDefaultAttribute(DefaultRole role) {
    switch (role) {
    case RoleComment:
        return CommentAttri;
    case RoleIdentifier:
        return GCodeAttri;
    case RoleKeyword:
        return MCodeAttri;
    case RoleWhiteSpace:
        return SpaceAttri;
    case RoleString:
        break;
    }
    return std::nullopt;
}

QColor TSynGCodeSyn::displayColor(Attribute attribute) {
    switch (attribute) {
    case CommentAttri:
        return QColor(255, 0, 255);
    case AxisAttri:
        return QColor(0, 0, 255);
    case GCodeAttri:
        return QColor(0, 128, 0);
    case MCodeAttri:
        return QColor(192, 192, 192);
    case LineNoAttri:
        return QColor(255, 0, 0);
    case TSFAttri:
    // These three keep black, the same as defaultColor, which is why setDisplayColors sets only
    // the other five.
    case NumberAttri:
    case SpaceAttri:
        break;
    }
    return QColor(Qt::black);
}

QFont TSynGCodeSyn::editorFont() {
    QFont font(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::Monospace);
    // 13 pixels at 96 to the inch is 13 × 72 / 96 = 9.75 points.
    font.setPointSizeF(13.0 * 72.0 / 96.0);
    return font;
}

void TSynGCodeSyn::setDisplayColors() {
    for (Attribute a : {CommentAttri, AxisAttri, GCodeAttri, MCodeAttri, LineNoAttri})
        setColor(displayColor(a), a);
}

void TSynGCodeSyn::SetLine(const QByteArray &line) {
    m_line = line;
    m_run = 0;
    m_token = {};
    Next();
}

// Each call reads one token starting at m_run and advances past it. On an empty line, the Next
// that SetLine makes already yields the tkNull token.
void TSynGCodeSyn::Next() {
    const int size = static_cast<int>(m_line.size());
    if (m_run >= size) {
        // The end of the line is a token of its own, one past the last character.
        m_token = {size, 0, tkNull};
        // One past the end, so GetEol turns true only once the end token has been produced, not on
        // reaching the last character.
        m_run = size + 1;
        return;
    }
    m_token =
        GCodeTokenizer::next(std::string_view(m_line.constData(), static_cast<std::size_t>(size)), m_run);
    m_run += m_token.length;
}

bool TSynGCodeSyn::GetEol() const {
    return m_run == m_line.size() + 1;
}

std::optional<TSynGCodeSyn::Attribute> TSynGCodeSyn::GetTokenAttribute() const {
    // The end token has no attribute here, although attributeOf would give it SpaceAttri.
    if (m_token.kind == tkNull)
        return std::nullopt;
    return attributeOf(m_token.kind);
}

bool TSynGCodeSyn::IsIdentChar(QChar c) const {
    return IdentChars.contains(c);
}

bool TSynGCodeSyn::IsWordBreakChar(QChar c) const {
    return (c.unicode() <= 0x20 || WordBreakChars.contains(c)) && !IsIdentChar(c);
}

bool TSynGCodeSyn::IsKeyword(const QString &word) const {
    // Kept sorted case-insensitively by SetKeyWords, so halving finds a word in any case.
    const auto found = std::lower_bound(
        m_keyWords.cbegin(), m_keyWords.cend(), word,
        [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    // lower_bound finds the first word not below `word`; the equality test confirms a match. An
    // empty list gives cend and so false.
    return found != m_keyWords.cend() && found->compare(word, Qt::CaseInsensitive) == 0;
}

void TSynGCodeSyn::SetKeyWords(const QStringList &words) {
    m_keyWords = words;
    // This must be the same comparator IsKeyword searches with, or the halving search misses
    // words.
    std::sort(m_keyWords.begin(), m_keyWords.end(),
              [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
}

const char *TSynGCodeSyn::language() const {
    return "General";
}

QString TSynGCodeSyn::description(int style) const {
    switch (style) {
    case CommentAttri:
        return QStringLiteral("Comment");
    case AxisAttri:
        return QStringLiteral("Axis");
    case GCodeAttri:
        return QStringLiteral("GCode");
    case MCodeAttri:
        return QStringLiteral("MCode");
    case LineNoAttri:
        return QStringLiteral("Line Number");
    case TSFAttri:
        return QStringLiteral("T, S, F Codes");
    case NumberAttri:
        return QStringLiteral("Number");
    case SpaceAttri:
        return QStringLiteral("Space");
    // An empty description tells QScintilla the style number is unused.
    default:
        return {};
    }
}

QColor TSynGCodeSyn::defaultColor(int) const {
    // No foreground of its own until setDisplayColors: the editor's default text colour.
    return QColor(Qt::black);
}

QFont TSynGCodeSyn::defaultFont(int style) const {
    QFont font = editorFont();
    switch (style) {
    case CommentAttri:
        font.setItalic(true);
        break;
    case AxisAttri:
    case GCodeAttri:
    case MCodeAttri:
    case LineNoAttri:
    case TSFAttri:
        font.setBold(true);
        break;
    // Numbers, spaces and any other style keep the plain font.
    default:
        break;
    }
    return font;
}

void TSynGCodeSyn::setEditor(QsciScintilla *newEditor) {
    // Disconnecting the old editor stops its edits from clearing this lexer's record.
    if (QsciScintilla *old = editor())
        disconnect(old, nullptr, this, nullptr);
    QsciLexerCustom::setEditor(newEditor);
    // The record describes the previous editor's text, so it is cleared.
    forgetStyling();
    if (newEditor) {
        connect(newEditor, &QsciScintillaBase::SCN_MODIFIED, this,
                [this](int, int modificationType, const char *, int, int, int, int, int, int, int) {
                    // Only inserted or deleted text clears the record; other modification kinds,
                    // such as style changes, leave it. Any edit clears every line, and lines are
                    // styled again as they come on screen.
                    if (modificationType &
                        (QsciScintillaBase::SC_MOD_INSERTTEXT | QsciScintillaBase::SC_MOD_DELETETEXT))
                        forgetStyling();
                });
    }
}

void TSynGCodeSyn::forgetStyling() {
    m_styled.clear();
    m_firstUnstyled = 0;
    m_styledCount = 0;
}

void TSynGCodeSyn::styleText(int start, int end) {
    QsciScintilla *ed = editor();
    if (!ed || end <= start)
        return;
    const int lineCount = static_cast<int>(ed->SendScintilla(QsciScintillaBase::SCI_GETLINECOUNT));
    // This also catches the first request after forgetStyling, when the record is empty.
    if (static_cast<int>(m_styled.size()) != lineCount) {
        m_styled.assign(static_cast<std::size_t>(lineCount), false);
        m_firstUnstyled = 0;
        m_styledCount = 0;
    }
    const int firstLine = static_cast<int>(ed->SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION, start));
    const int lastLine =
        static_cast<int>(ed->SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION, end - 1));
    // Scintilla asks for everything from its styled mark to the end of the screen; only the lines
    // that can be on that screen need colours now.
    const int window = static_cast<int>(ed->SendScintilla(QsciScintillaBase::SCI_LINESONSCREEN)) + ExtraLines;
    const int from = std::max(firstLine, lastLine - window + 1);
    const int to = std::min(lineCount - 1, lastLine + ExtraLines);

    // Consecutive unstyled lines are grouped so that each run costs one text fetch and one styling
    // call.
    for (int line = from; line <= to;) {
        if (m_styled[static_cast<std::size_t>(line)]) {
            ++line;
            continue;
        }
        int runEnd = line;
        while (runEnd + 1 <= to && !m_styled[static_cast<std::size_t>(runEnd + 1)])
            ++runEnd;
        styleLines(line, runEnd);
        line = runEnd + 1;
    }

    // The gap marker only moves forward here; it goes back to 0 only on a reset.
    while (m_firstUnstyled < lineCount && m_styled[static_cast<std::size_t>(m_firstUnstyled)])
        ++m_firstUnstyled;
    // Leave Scintilla's mark at the first line without colours, so that painting any line below
    // it asks again; lines already styled are skipped cheaply then.
    const long mark = m_firstUnstyled < lineCount
                          ? ed->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, m_firstUnstyled)
                          : ed->SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
    startStyling(static_cast<int>(mark));
}

void TSynGCodeSyn::styleLines(int firstLine, int lastLine) {
    QsciScintilla *ed = editor();
    // after is the start of the next line, so the run includes its last line's line ending. At the
    // file's last line, after is that line's end.
    const long begin = ed->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, firstLine);
    const long end = ed->SendScintilla(QsciScintillaBase::SCI_GETLINEENDPOSITION, lastLine);
    const long after = lastLine + 1 < static_cast<int>(m_styled.size())
                           ? ed->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, lastLine + 1)
                           : end;
    if (after < begin)
        return;
    // One byte more, for the terminating NUL that SCI_GETTEXTRANGE writes.
    m_text.resize(after - begin + 1);
    ed->SendScintilla(QsciScintillaBase::SCI_GETTEXTRANGE, begin, after, m_text.data());
    // Line ends, and any byte no token covers, stay SpaceAttri.
    m_styles.fill(char(SpaceAttri), after - begin);

    // Split on the same line ends the editor uses (LF, CR LF, lone CR); the ends stay plain.
    const char *text = m_text.constData();
    const long size = after - begin;
    long lineStart = 0;
    // The `lineStart == 0` case runs once even for an empty range; that pass makes no progress and
    // stops at the check below.
    while (lineStart < size || lineStart == 0) {
        long lineEnd = lineStart;
        while (lineEnd < size && text[lineEnd] != '\n' && text[lineEnd] != '\r')
            ++lineEnd;
        const std::string_view line(text + lineStart, static_cast<std::size_t>(lineEnd - lineStart));
        for (int run = 0; run < static_cast<int>(line.size());) {
            const GCodeToken token = GCodeTokenizer::next(line, run);
            // Token positions are relative to the line, so they are offset by lineStart into the
            // run's style buffer.
            std::fill_n(m_styles.data() + lineStart + token.start, token.length,
                        char(attributeOf(token.kind)));
            run += token.length;
        }
        long next = lineEnd;
        if (next < size && text[next] == '\r')
            ++next;
        // A LF is taken when it is the line's own end or follows the CR just taken. In "G0\r\nG1",
        // lineEnd is 2, the CR moves next to 3 and the LF to 4, so CR LF is one end.
        if (next < size && text[next] == '\n' && (next == lineEnd || text[next - 1] == '\r'))
            ++next;
        if (next == lineStart)
            break;
        lineStart = next;
    }

    // The styles are set from begin; styleText then moves Scintilla's mark back to the first gap.
    startStyling(static_cast<int>(begin));
    ed->SendScintilla(QsciScintillaBase::SCI_SETSTYLINGEX, static_cast<uintptr_t>(after - begin),
                      m_styles.constData());
    for (int line = firstLine; line <= lastLine; ++line)
        m_styled[static_cast<std::size_t>(line)] = true;
    // Only unstyled lines reach here, so no line is counted twice between resets.
    m_styledCount += lastLine - firstLine + 1;
}
