/*
 * Builds a tool window with the G-code text view filling it, above a panel holding a Close button.
 * The view is kept in step with a TransformedLines source. A new source or a changed signal marks
 * the viewer stale. The text is reloaded at once only while the window is visible; otherwise it
 * reloads at the next show or highlight.
 */
#include "transforms/TransformedGCodeViewer.h"

#include "transforms/TransformedLines.h"

#include "gcode/GCodeDockable.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

TransformedGCodeViewer::TransformedGCodeViewer(const QString &objectName, const QString &caption,
                                               QWidget *parent)
    : QWidget(parent) {
    setObjectName(objectName);
    setWindowTitle(caption);
    setWindowFlag(Qt::Tool);
    resize(596, 420);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_view = new TfrmGCode(this);
    layout->addWidget(m_view, 1);
    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    auto *row = new QHBoxLayout(panel);
    row->addStretch(1);
    m_btnClose = new QPushButton(QStringLiteral("Close"), panel);
    m_btnClose->setObjectName(QStringLiteral("btnClose"));
    row->addWidget(m_btnClose);
    layout->addWidget(panel);
    // Close only closes this window; the lines and their source stay as they are.
    connect(m_btnClose, &QPushButton::clicked, this, &QWidget::close);
}

void TransformedGCodeViewer::setLines(const TransformedLines *lines) {
    m_lines = lines;
    m_stale = true;
    if (m_lines)
        connect(m_lines, &TransformedLines::changed, this, [this] {
            m_stale = true;
            if (isVisible())
                refresh();
        });
    if (isVisible())
        refresh();
}

void TransformedGCodeViewer::refresh() {
    // The flag is cleared first, so a later show or highlight does not reload the same text again.
    m_stale = false;
    if (m_lines)
        m_view->setLines(m_lines->lines());
    else
        m_view->clearLines();
}

int TransformedGCodeViewer::lineCount() const {
    return m_view->lineCount();
}

void TransformedGCodeViewer::HighlightGCodeLine(int line) {
    // A hidden viewer ignores highlights, and its text stays stale until it is shown.
    if (!isVisible())
        return;
    // Reloading before highlighting makes the line number point into the current text, not the old
    // text.
    if (m_stale)
        refresh();
    m_view->HighlightGCodeLine(line);
}

void TransformedGCodeViewer::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // This is the lazy reload for changes that arrived while the window was hidden.
    if (m_stale)
        refresh();
}
