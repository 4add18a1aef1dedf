#include "gcode/ToolpathView.h"

#include <QPaintEvent>
#include <QPainter>

ToolpathView::ToolpathView(QWidget *parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("PanelImage"));
    // Every pixel is painted here; nothing underneath needs drawing first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void ToolpathView::setPicture(const QImage &picture) {
    m_picture = picture;
    update();
}

QSize ToolpathView::pictureSize() const {
    return {std::max(width() - 2 * Inset, 1), std::max(height() - 2 * Inset, 1)};
}

QRect ToolpathView::xcrosshairRect() const {
    if (m_xLeft < 0)
        return {};
    // As high as the picture less 4, starting 2 below its top.
    return {m_xLeft, Inset + 2, 1, std::max(m_picture.height() - 4, 0)};
}

QRect ToolpathView::ycrosshairRect() const {
    if (m_yTop < 0)
        return {};
    return {Inset + 2, m_yTop, std::max(m_picture.width() - 4, 0), 1};
}

void ToolpathView::setXcrosshairLeft(int left) {
    if (left == m_xLeft)
        return;
    const QRect old = xcrosshairRect();
    m_xLeft = left;
    update(old);
    update(xcrosshairRect());
}

void ToolpathView::setYcrosshairTop(int top) {
    if (top == m_yTop)
        return;
    const QRect old = ycrosshairRect();
    m_yTop = top;
    update(old);
    update(ycrosshairRect());
}

void ToolpathView::paintEvent(QPaintEvent *event) {
    QPainter painter(this);
    const QRect dirty = event->rect();
    painter.fillRect(dirty, palette().window());
    if (!m_picture.isNull()) {
        const QRect target(QPoint(Inset, Inset), m_picture.size());
        const QRect part = dirty.intersected(target);
        if (!part.isEmpty())
            painter.drawImage(part.topLeft(), m_picture, part.translated(-Inset, -Inset));
    }
    painter.fillRect(xcrosshairRect().intersected(dirty), CrosshairColor);
    painter.fillRect(ycrosshairRect().intersected(dirty), CrosshairColor);
}

void ToolpathView::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    Q_EMIT resized();
}
