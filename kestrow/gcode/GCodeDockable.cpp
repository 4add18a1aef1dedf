#include "gcode/GCodeDockable.h"

#include "gcode/GCodeEditor.h"
#include "gcode/GCodeLines.h"
#include "gcode/SynHighlighterGCode.h"

#include <Qsci/qsciscintilla.h>

#include <QCloseEvent>
#include <QFontMetrics>
#include <QVBoxLayout>

#include <algorithm>

TfrmGCode::TfrmGCode(QWidget *parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("TfrmGCode"));
    setWindowTitle(QStringLiteral("GCode"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_editor = new GCodeEditor(this);
    m_editor->setObjectName(QStringLiteral("GCodeSynEdit"));
    layout->addWidget(m_editor);

    m_editor->setUtf8(true);
    // The view is never edited: an undo history would only hold a second copy of the whole file.
    m_editor->SendScintilla(QsciScintillaBase::SCI_SETUNDOCOLLECTION, 0UL);
    m_editor->setWrapMode(QsciScintilla::WrapNone);
    m_editor->setFocusPolicy(Qt::ClickFocus); // not a tab stop
    m_editor->setFont(TSynGCodeSyn::editorFont());

    m_highlighter = new TSynGCodeSyn(this);
    m_highlighter->setObjectName(QStringLiteral("SynGCodeSyn"));
    m_highlighter->setDisplayColors();
    m_editor->setLexer(m_highlighter);

    // Gutter with 8-digit line numbers, 8 pixels before them and 4 after.
    m_editor->setMarginType(0, QsciScintilla::NumberMargin);
    m_editor->setMarginLineNumbers(0, true);
    m_editor->setMarginsFont(gutterFont());
    m_editor->setMarginWidth(0, QFontMetrics(gutterFont()).horizontalAdvance(QStringLiteral("00000000")) + 8 +
                                    4);
    m_editor->setMarginWidth(1, 0);
    m_editor->setMarginWidth(2, 0);
    m_editor->setReadOnly(true);
}

TfrmGCode::~TfrmGCode() = default;

QFont TfrmGCode::gutterFont() {
    QFont font(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::Monospace);
    font.setPointSizeF(11.0 * 72.0 / 96.0);
    return font;
}

void TfrmGCode::setLines(const GCodeLines &lines, const std::function<void()> &betweenChunks) {
    const QByteArray &text = lines.text();
    replaceText(text.constData(), text.size(), betweenChunks);
}

void TfrmGCode::setLines(const QStringList &lines) {
    const QByteArray text = lines.join(u'\n').toUtf8();
    replaceText(text.constData(), text.size());
}

void TfrmGCode::clearLines() {
    replaceText(nullptr, 0);
}

void TfrmGCode::replaceText(const char *data, qsizetype size, const std::function<void()> &betweenChunks) {
    // Read-only again however the fill ends, a piece short if it was stopped.
    struct Writable {
        QsciScintilla *editor;
        long eventMask;
        explicit Writable(QsciScintilla *e)
            : editor(e)
            , eventMask(e->SendScintilla(QsciScintillaBase::SCI_GETMODEVENTMASK)) {
            editor->setReadOnly(false);
            // Nobody needs to hear of each piece: the whole fill is one change.
            editor->SendScintilla(QsciScintillaBase::SCI_SETMODEVENTMASK, 0UL);
        }
        ~Writable() {
            editor->SendScintilla(QsciScintillaBase::SCI_SETMODEVENTMASK,
                                  static_cast<unsigned long>(eventMask));
            // Unheard, the fill left the highlighter's record of coloured lines stale: every
            // line is coloured afresh as it is shown.
            if (auto *highlighter = qobject_cast<TSynGCodeSyn *>(editor->lexer()))
                highlighter->forgetStyling();
            editor->SendScintilla(QsciScintillaBase::SCI_EMPTYUNDOBUFFER);
            editor->setReadOnly(true);
        }
    } writable(m_editor);
    m_editor->SendScintilla(QsciScintillaBase::SCI_CLEARALL);
    // The raw bytes go in as they are: no conversion to QString and back, no per-line work. The
    // room is made once, so the pieces do not grow the buffer again and again.
    if (size > ChunkBytes)
        m_editor->SendScintilla(QsciScintillaBase::SCI_ALLOCATE, static_cast<unsigned long>(size + 1));
    qsizetype done = 0;
    while (done < size) {
        qsizetype piece = std::min(ChunkBytes, size - done);
        if (done + piece < size) {
            // A piece ends at a line end, so a view shown between pieces never holds half a line.
            const char *from = data + done;
            const char *lineEnd = nullptr;
            for (const char *p = from + piece; p > from; --p)
                if (p[-1] == '\n') {
                    lineEnd = p;
                    break;
                }
            if (lineEnd != nullptr)
                piece = lineEnd - from;
        }
        m_editor->SendScintilla(QsciScintillaBase::SCI_APPENDTEXT, static_cast<uintptr_t>(piece),
                                data + done);
        done += piece;
        if (done < size && betweenChunks)
            betweenChunks();
    }
    m_editor->SendScintilla(QsciScintillaBase::SCI_GOTOPOS, 0UL);
}

int TfrmGCode::lineCount() const {
    return static_cast<int>(m_editor->SendScintilla(QsciScintillaBase::SCI_GETLINECOUNT));
}

int TfrmGCode::fileLineCount() const {
    const long length = m_editor->SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
    if (length == 0)
        return 0;
    const int count = lineCount();
    const long lastStart = m_editor->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, count - 1);
    return lastStart == length ? count - 1 : count;
}

void TfrmGCode::HighlightGCodeLine(int Value) {
    const int count = lineCount();
    const int line = std::clamp(Value, 1, std::max(count, 1)) - 1;
    const long from = m_editor->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, line);
    const long to = line + 1 < count
                        ? m_editor->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, line + 1)
                        : m_editor->SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
    // A running job asks again and again for the line already shown; selecting it anew would
    // redraw the whole view each time.
    if (m_editor->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART) == from &&
        m_editor->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONEND) == to &&
        m_editor->SendScintilla(QsciScintillaBase::SCI_GETFIRSTVISIBLELINE) == line)
        return;
    // Selecting first lets the editor bring the caret into view; the top line is set after it.
    m_editor->SendScintilla(QsciScintillaBase::SCI_SETSEL, static_cast<unsigned long>(from), to);
    m_editor->SendScintilla(QsciScintillaBase::SCI_SETFIRSTVISIBLELINE, static_cast<unsigned long>(line));
}

void TfrmGCode::closeEvent(QCloseEvent *event) {
    if (AllowClose) {
        event->accept();
        return;
    }
    hide();
    event->ignore();
}
