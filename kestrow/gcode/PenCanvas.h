#pragma once

// A pen that draws on a picture the way the preview's drawing is phrased: a current position,
// move-to, line-to, and an angle arc that joins the current position to the arc's start with a
// straight line and sweeps counter-clockwise for positive angles. Straight segments of one colour
// are handed to the painter in batches; a million-line job is mostly short segments.

#include <QColor>
#include <QLine>
#include <QPainter>
#include <QPoint>

#include <vector>

class QImage;

class PenCanvas {
public:
    explicit PenCanvas(QImage &image);
    ~PenCanvas();
    PenCanvas(const PenCanvas &) = delete;
    PenCanvas &operator=(const PenCanvas &) = delete;

    void setPenColor(const QColor &color);
    QColor penColor() const { return m_color; }
    QPoint PenPos() const { return m_pos; }

    void MoveTo(QPoint p);
    void LineTo(QPoint p);
    // Centre and radius in pixels, angles in degrees, 0 at three o'clock; the pen ends on the arc's end.
    void AngleArc(QPoint centre, double radius, double startDegrees, double sweepDegrees);

    // Hands pending segments to the painter; the destructor does it too.
    void flush();

private:
    QPainter m_painter;
    QColor m_color;
    QPoint m_pos;
    std::vector<QLine> m_pending;
};
