#include "app/ReadoutLabel.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QStyle>

namespace {
// The frame a QLabel keeps around its text, so that both kinds of label line up.
constexpr int Margin = 1;
} // namespace

ReadoutLabel::ReadoutLabel(const QString &text, QWidget *parent)
    : QWidget(parent)
    , m_text(text) {
    measure(text);
}

void ReadoutLabel::setText(const QString &text) {
    if (text == m_text)
        return;
    m_text = text;
    measure(text);
    update();
}

void ReadoutLabel::setAlignment(Qt::Alignment alignment) {
    if (alignment == m_alignment)
        return;
    m_alignment = alignment;
    update();
}

void ReadoutLabel::measure(const QString &text) {
    const int width = fontMetrics().horizontalAdvance(text);
    if (width <= m_widest)
        return;
    m_widest = width;
    updateGeometry();
}

QSize ReadoutLabel::sizeHint() const {
    return QSize(m_widest + 2 * Margin, fontMetrics().height() + 2 * Margin);
}

QSize ReadoutLabel::minimumSizeHint() const {
    // A small window may squeeze it: the text is elided then, and the window is not widened.
    return QSize(2 * Margin, sizeHint().height());
}

void ReadoutLabel::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, foregroundRole()));
    const QRect area = rect().adjusted(Margin, 0, -Margin, 0);
    // Narrower than its text (a small window): the end is elided, never painted over a neighbour.
    // Measured as the size hint measures, so a readout given its hint never loses its last
    // characters to the elider's own rounding.
    const QFontMetrics metrics = fontMetrics();
    const QString shown = metrics.horizontalAdvance(m_text) <= area.width()
                              ? m_text
                              : metrics.elidedText(m_text, Qt::ElideRight, area.width());
    painter.drawText(area, static_cast<int>(m_alignment), shown);
}

void ReadoutLabel::changeEvent(QEvent *event) {
    // Another font measures anew: the widest text seen is only known for the current one.
    if (event->type() == QEvent::FontChange) {
        m_widest = fontMetrics().horizontalAdvance(m_text);
        updateGeometry();
    }
    QWidget::changeEvent(event);
}
