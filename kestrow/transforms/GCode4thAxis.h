#pragma once

// Shows the G-code as bent onto the lathe for the A axis: the lines the run will send, with the
// running line highlighted as in the text view.

#include <QWidget>

class QPushButton;
class TfrmGCode;
class TransformedLines;

class TfrmGCode4thAxis : public QWidget {
    Q_OBJECT
public:
    explicit TfrmGCode4thAxis(QWidget *parent = nullptr);
    // The lines to show; the viewer follows them from then on.
    void setLines(const TransformedLines *lines);
    int lineCount() const;
    // Line `line` (1-based) selected and in view, as the text view follows a running job.
    void HighlightGCodeLine(int line);
    TfrmGCode *GCodeSynEdit() const { return m_view; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void refresh();

    TfrmGCode *m_view = nullptr;
    QPushButton *m_btnClose = nullptr;
    const TransformedLines *m_lines = nullptr;
    // The lines changed while the viewer was hidden: they are read when it shows.
    bool m_stale = false;
};
