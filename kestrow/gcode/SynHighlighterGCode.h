#pragma once

// Colours G-code words in the read-only text views. Styling is lazy and stateless per line: only
// lines that can be on screen are styled, so jumping to line 900,000 of a million-line job styles
// a screenful, not everything above it. The same highlighter serves the transformed-code viewers.

#include "gcode/GCodeTokenizer.h"

#include <Qsci/qscilexercustom.h>

#include <QByteArray>
#include <QColor>
#include <QStringList>

#include <optional>
#include <vector>

class TSynGCodeSyn : public QsciLexerCustom {
    Q_OBJECT
public:
    // One Scintilla style per attribute; tkNull has none and shows as plain text.
    enum Attribute : int {
        SpaceAttri = 0,
        CommentAttri = 1,
        AxisAttri = 2,
        GCodeAttri = 3,
        MCodeAttri = 4,
        LineNoAttri = 5,
        TSFAttri = 6,
        NumberAttri = 7,
    };
    static constexpr int AttributeCount = 8;
    // The roles an editor asks a highlighter for by index.
    enum DefaultRole { RoleComment, RoleIdentifier, RoleKeyword, RoleWhiteSpace, RoleString };

    explicit TSynGCodeSyn(QObject *parent = nullptr);

    // The attribute that shows a token kind.
    static Attribute attributeOf(TtkTokenKind kind);
    // The attribute of a role, none for strings.
    static std::optional<Attribute> GetDefaultAttribute(DefaultRole role);
    // The foreground colour each attribute gets once the view's colours are set.
    static QColor displayColor(Attribute attribute);
    // "Courier New" at 13 pixels; Scintilla takes sizes in points, 96 pixels to the inch here.
    static QFont editorFont();

    // Gives the five coloured attributes their colours (the others keep the default text colour).
    void setDisplayColors();

    // The editor's line-at-a-time protocol, for callers that walk tokens themselves.
    void SetLine(const QByteArray &line);
    void Next();
    bool GetEol() const;
    TtkTokenKind GetTokenKind() const { return m_token.kind; }
    TtkTokenKind GetTokenID() const { return m_token.kind; }
    int GetTokenPos() const { return m_token.start; }
    QByteArray GetToken() const { return m_line.mid(m_token.start, m_token.length); }
    std::optional<Attribute> GetTokenAttribute() const;
    TRangeState GetRange() const { return m_range; }
    void SetRange(TRangeState range) { m_range = range; }
    void ResetRange() { m_range = rsUnKnown; }
    bool IsIdentChar(QChar c) const;
    bool IsWordBreakChar(QChar c) const;
    bool IsKeyword(const QString &word) const;
    void SetKeyWords(const QStringList &words);
    const QStringList &KeyWords() const { return m_keyWords; }

    // QsciLexer
    const char *language() const override;
    QString description(int style) const override;
    QColor defaultColor(int style) const override;
    QFont defaultFont(int style) const override;
    void styleText(int start, int end) override;
    void setEditor(QsciScintilla *editor) override;

    // Lines styled so far, for tests of the lazy styling.
    int styledLineCount() const { return m_styledCount; }

    // The colours of every line are to be worked out again: the text was replaced without the
    // editor's change notices (a fill of the whole view).
    void forgetStyling();

private:
    void styleLines(int firstLine, int lastLine);

    QByteArray m_line;
    int m_run = 0;
    GCodeToken m_token;
    TRangeState m_range = rsUnKnown;
    QStringList m_keyWords;
    // Which lines carry their styles. Scintilla's own mark only says "styled up to here"; lines
    // below a far jump are styled out of order, so the mark stays at the first gap and this
    // remembers the rest.
    std::vector<bool> m_styled;
    int m_firstUnstyled = 0;
    int m_styledCount = 0;
    QByteArray m_text;
    QByteArray m_styles;
};
