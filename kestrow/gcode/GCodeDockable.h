#pragma once

// The loaded job as coloured, read-only text with line numbers; follows a running job by putting
// the controller's line at the top and selecting it. Million-line files stay quick: the text goes
// into the editor in one piece and only what is on screen is ever coloured.

#include <QByteArray>
#include <QStringList>
#include <QWidget>

#include <functional>

class QsciScintilla;
class GCodeLines;
class TSynGCodeSyn;

class TfrmGCode : public QWidget {
    Q_OBJECT
public:
    explicit TfrmGCode(QWidget *parent = nullptr);
    ~TfrmGCode() override;

    // Clears the view and shows the file's lines (LoadGCodeFormStrings and the display controller
    // both fill it this way). `betweenChunks` runs between the pieces a long file goes in by (a load
    // keeps answering events there); it may throw to end the fill, which leaves the view read-only
    // with what it got.
    void setLines(const GCodeLines &lines, const std::function<void()> &betweenChunks = {});
    void setLines(const QStringList &lines);
    // A million-line file goes in by pieces this large, each ending at a line end.
    static constexpr qsizetype ChunkBytes = 1 << 20;
    void clearLines();
    // Lines held by the editor.
    int lineCount() const;
    // The lines of the file shown: a line end at the very end of the text opens no line of its own
    // here, as in the file's own count (GCodeLines), though the editor counts one.
    int fileLineCount() const;

    // Line `Value` (1-based) becomes the top line and is selected whole, from its start to the start
    // of the next line. Values outside the file are clamped to its first or last line.
    void HighlightGCodeLine(int Value);

    QsciScintilla *GCodeSynEdit() const { return m_editor; }
    TSynGCodeSyn *SynGCodeSyn() const { return m_highlighter; }

    // Gutter font: "Courier New" at 11 pixels, as points.
    static QFont gutterFont();

    // Set by the main window when the program ends; until then closing only hides the view.
    bool AllowClose = false;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void replaceText(const char *data, qsizetype size, const std::function<void()> &betweenChunks = {});

    QsciScintilla *m_editor = nullptr;
    TSynGCodeSyn *m_highlighter = nullptr;
};
