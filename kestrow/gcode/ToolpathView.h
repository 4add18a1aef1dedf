#pragma once

// The picture pane of the toolpath preview: shows the drawn picture 2 pixels inside the pane and
// lays the two crosshair lines over it. Moving a crosshair repaints two thin strips; the toolpath
// itself is only ever drawn by a display pass. The mouse asks for another view: the wheel zooms
// about the pointer, a drag pans, a double click fits the job. Until the pass that follows brings
// the new picture, the old one is shown moved and scaled the same way, so the hand sees at once
// where it goes.

#include <QImage>
#include <QPointF>
#include <QWidget>

#include <optional>

class ToolpathView : public QWidget {
    Q_OBJECT
public:
    static inline const QColor CrosshairColor{0, 255, 0};
    // The picture's inset in the pane.
    static constexpr int Inset = 2;

    explicit ToolpathView(QWidget *parent = nullptr);

    // The picture to show; shared, not copied.
    void setPicture(const QImage &picture);
    // Size the picture should have for this pane.
    QSize pictureSize() const;

    // Left of the X crosshair and top of the Y crosshair in pane coordinates; -1 hides one.
    void setXcrosshairLeft(int left);
    void setYcrosshairTop(int top);
    int xcrosshairLeft() const { return m_xLeft; }
    int ycrosshairTop() const { return m_yTop; }
    // Where each crosshair is laid, in pane coordinates (empty when hidden).
    QRect xcrosshairRect() const;
    QRect ycrosshairRect() const;

    // How much one notch of the wheel zooms.
    static constexpr double WheelStep = 1.25;

Q_SIGNALS:
    void resized();
    // `about` is a pixel of the picture (the pane less its inset).
    void zoomRequested(QPointF about, double factor);
    void panRequested(QPointF delta);
    void fitRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    QPointF picturePoint(QPointF panePoint) const { return panePoint - QPointF(Inset, Inset); }

    QImage m_picture;
    int m_xLeft = -1;
    int m_yTop = -1;
    // The old picture's stand-in transform while a new view is being drawn: scale, then shift.
    double m_pendingZoom = 1;
    QPointF m_pendingOffset;
    // Where a drag started, and the shift before it.
    std::optional<QPointF> m_dragStart;
    QPointF m_offsetBeforeDrag;
};
