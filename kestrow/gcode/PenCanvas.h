#pragma once

// A pen that draws on a picture the way the preview's drawing is phrased: a current position,
// move-to, line-to, and an angle arc that joins the current position to the arc's start with a
// straight line and sweeps counter-clockwise for positive angles. A million-line job is mostly
// segments a few pixels long in alternating colours, so the pen sets the picture's pixels itself:
// one-pixel lines, arcs cut into chords as fine as their radius in pixels needs, a colour change
// costing nothing and nothing allocated while drawing. Segments are set in the order drawn, so
// where two colours cross the later one shows, as with any painter.

#include <QColor>
#include <QPoint>
#include <QRgb>

class QImage;

class PenCanvas {
public:
    // Draws into `image` (32 bits a pixel), which must keep its size and format while the pen lives.
    explicit PenCanvas(QImage &image);
    PenCanvas(const PenCanvas &) = delete;
    PenCanvas &operator=(const PenCanvas &) = delete;

    void setPenColor(const QColor &color);
    QColor penColor() const { return m_color; }
    QPoint PenPos() const { return m_pos; }

    void MoveTo(QPoint p);
    void LineTo(QPoint p);
    // Centre and radius in pixels, angles in degrees, 0 at three o'clock; the pen ends on the arc's end.
    void AngleArc(QPoint centre, double radius, double startDegrees, double sweepDegrees);
    // The same arc from the directions of its start (su, sv) and end (eu, ev) as seen from the
    // centre, Y up, any length: no angles to turn back into sines and cosines.
    void ArcBetween(QPoint centre, double radius, double su, double sv, double eu, double ev,
                    double sweepRadians);

    // Chords of an arc of `radiusPixels` over `sweepRadians`: each strays at most a quarter pixel
    // from the circle.
    static int chordsFor(double radiusPixels, double sweepRadians);

private:
    // (cs, ss) and (ce, se): unit directions of the start and the end.
    void arcFrom(QPoint centre, double radius, double cs, double ss, double ce, double se,
                 double sweepRadians);
    void segment(QPoint from, QPoint to);
    void line(int x0, int y0, int x1, int y1);

    QRgb *m_pixels = nullptr;
    qsizetype m_stride = 0;
    int m_width = 0;
    int m_height = 0;
    QColor m_color;
    QRgb m_rgb = 0;
    QPoint m_pos;
};
