#pragma once

// A read-only window over the G-code as a transform rewrote it (the virtual table's, the A
// axis'): the lines the run will send, with the running line highlighted as in the text view.

#include <QWidget>

class QPushButton;
class TfrmGCode;
class TransformedLines;

class TransformedGCodeViewer : public QWidget {
    Q_OBJECT
public:
    TransformedGCodeViewer(const QString &objectName, const QString &caption, QWidget *parent);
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
