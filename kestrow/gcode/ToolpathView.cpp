/*
 * Shows a picture 2 pixels inside the pane with two 1-pixel crosshair strips over it, and turns
 * the wheel, a left drag and a left double click into zoom, pan and fit signals. The wheel and a
 * drag also change m_pendingZoom and m_pendingOffset straight away, so paintEvent shows the old
 * picture scaled and shifted until setPicture brings the new one and resets them.
 */
#include "gcode/ToolpathView.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QWheelEvent>

#include <cmath>

ToolpathView::ToolpathView(QWidget *parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("PanelImage"));
    // Every pixel is painted here; nothing underneath needs drawing first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void ToolpathView::setPicture(const QImage &picture) {
    m_picture = picture;
    // The new picture already has the view drawn in, so the temporary transform goes back to none.
    m_pendingZoom = 1;
    m_pendingOffset = {};
    // A drag still under way carries on from no shift, because its pan is only asked for on
    // release and the new picture does not hold it yet.
    if (m_dragStart)
        m_offsetBeforeDrag = {};
    update();
}

QSize ToolpathView::pictureSize() const {
    // Never smaller than 1 by 1, even for a pane under 4 pixels.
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
    // The old strip is taken before the change so both the old and new strips repaint; a hidden
    // crosshair's empty rectangle repaints nothing.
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
    if (m_picture.isNull()) {
        // nothing drawn yet
    } else if (m_pendingZoom == 1 && m_pendingOffset.isNull()) {
        // Without a transform only the dirty part is copied: dirty (10,10,5,5) reads source
        // (8,8,5,5).
        const QRect target(QPoint(Inset, Inset), m_picture.size());
        const QRect part = dirty.intersected(target);
        if (!part.isEmpty())
            painter.drawImage(part.topLeft(), m_picture, part.translated(-Inset, -Inset));
    } else {
        painter.save();
        // The clip keeps a zoomed or shifted picture out of the inset margin.
        painter.setClipRect(QRect(QPoint(Inset, Inset), m_picture.size()));
        painter.translate(QPointF(Inset, Inset) + m_pendingOffset);
        painter.scale(m_pendingZoom, m_pendingZoom);
        painter.drawImage(QPointF(0, 0), m_picture);
        painter.restore();
    }
    // Painted after the picture so the crosshairs lie over it.
    painter.fillRect(xcrosshairRect().intersected(dirty), CrosshairColor);
    painter.fillRect(ycrosshairRect().intersected(dirty), CrosshairColor);
}

void ToolpathView::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    Q_EMIT resized();
}

void ToolpathView::wheelEvent(QWheelEvent *event) {
    const int eighths = event->angleDelta().y();
    if (eighths == 0) {
        event->ignore();
        return;
    }
    // One notch (120) gives 1.25; -240 gives 1.25^-2 = 0.64.
    const double factor = std::pow(WheelStep, eighths / 120.0);
    const QPointF about = picturePoint(event->position());
    // Keeps the pixel under the pointer in place: about (100,0), offset 0 and factor 2 give offset
    // (-100,0).
    m_pendingOffset = about - (about - m_pendingOffset) * factor;
    m_pendingZoom *= factor;
    update();
    event->accept();
    Q_EMIT zoomRequested(about, factor);
}

void ToolpathView::mousePressEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_dragStart = event->position();
    m_offsetBeforeDrag = m_pendingOffset;
    setCursor(Qt::ClosedHandCursor);
    event->accept();
}

void ToolpathView::mouseMoveEvent(QMouseEvent *event) {
    if (!m_dragStart) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    m_pendingOffset = m_offsetBeforeDrag + (event->position() - *m_dragStart);
    update();
    event->accept();
}

void ToolpathView::mouseReleaseEvent(QMouseEvent *event) {
    if (!m_dragStart || event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    const QPointF delta = event->position() - *m_dragStart;
    m_dragStart.reset();
    unsetCursor();
    event->accept();
    // A click without a drag (and either click of a double click) moves nothing.
    if (!delta.isNull())
        Q_EMIT panRequested(delta);
}

void ToolpathView::mouseDoubleClickEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseDoubleClickEvent(event);
        return;
    }
    event->accept();
    Q_EMIT fitRequested();
}
