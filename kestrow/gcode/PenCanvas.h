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

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>

class QImage;

class PenCanvas {
public:
    // Draws into `image` (32 bits a pixel), which must keep its size and format while the pen lives.
    explicit PenCanvas(QImage &image);
    PenCanvas(const PenCanvas &) = delete;
    PenCanvas &operator=(const PenCanvas &) = delete;

    void setPenColor(const QColor &color) { m_rgb = color.rgb(); }
    // The same by the colour's value, for a drawing that switches colours on nearly every move.
    void setPenRgb(QRgb rgb) { m_rgb = rgb; }
    QColor penColor() const { return QColor::fromRgb(m_rgb); }
    QPoint PenPos() const { return m_pos; }

    void MoveTo(QPoint p) { m_pos = p; }
    void LineTo(QPoint p) {
        if (p != m_pos) {
            // Nearly every segment of a job lies inside the picture: it needs no clipping.
            if (inside(p) && inside(m_pos))
                line(m_pos.x(), m_pos.y(), p.x(), p.y());
            else
                clippedSegment(p);
        }
        m_pos = p;
    }
    // Centre and radius in pixels, angles in degrees, 0 at three o'clock; the pen ends on the arc's end.
    void AngleArc(QPoint centre, double radius, double startDegrees, double sweepDegrees);
    // The same arc from the directions of its start (su, sv) and end (eu, ev) as seen from the
    // centre, Y up, any length: no angles to turn back into sines and cosines.
    void ArcBetween(QPoint centre, double radius, double su, double sv, double eu, double ev,
                    double sweepRadians);
    // ArcBetween for an arc that turns `clockwise` or not, whose sweep `sweepOf(su, sv, eu, ev,
    // clockwise)` gives (never 0; a whole turn where the ends meet). The sweep is worked out only
    // for an arc of more than one chord: an arc that turns the short way by less than a chord's
    // angle is one chord whatever its exact sweep.
    using SweepOf = double (*)(double su, double sv, double eu, double ev, bool clockwise);
    void TurnBetween(QPoint centre, double radius, double su, double sv, double eu, double ev, bool clockwise,
                     SweepOf sweepOf);

    // Chords of an arc of `radiusPixels` over `sweepRadians`: each strays at most a quarter pixel
    // from the circle.
    static int chordsFor(double radiusPixels, double sweepRadians);

    // std::lround, as the pen rounds its points, without the library call on every point.
    static long roundHalfAway(double x) {
        if (!(std::fabs(x) < 0x1p52)) [[unlikely]]
            return std::lround(x);
        // Both steps are exact: the truncation of a double below 2^52, and its distance to it.
        const auto whole = static_cast<long>(x);
        const double fraction = x - static_cast<double>(whole);
        return whole + (fraction >= 0.5 ? 1 : 0) - (fraction <= -0.5 ? 1 : 0);
    }

private:
    struct Step {
        double angle;
        double cosine;
    };
    // The angle of one chord for an arc of `radiusPixels` (and its cosine); a radius of whole
    // pixels, as the preview's arcs have, is looked up.
    static Step chordStep(double radiusPixels);
    static Step computedStep(double radiusPixels);
    // chordsFor with the chord's angle known.
    static int chordsOver(double step, double sweepRadians);
    // (cs, ss) and (ce, se): unit directions of the start and the end.
    void arcFrom(QPoint centre, double radius, double cs, double ss, double ce, double se,
                 double sweepRadians);
    // The arc's pixel at direction (c, s) from the centre.
    static QPoint onArc(QPoint centre, double radius, double c, double s) {
        // Screen rows grow downwards, so counter-clockwise on screen subtracts the sine.
        return {static_cast<int>(roundHalfAway(centre.x() + radius * c)),
                static_cast<int>(roundHalfAway(centre.y() - radius * s))};
    }
    // The chords after the first point up to `end`, each turned from the one before by the angle
    // whose cosine and sine are `c` and `s`.
    void chords(QPoint centre, double radius, double cs, double ss, QPoint end, int count, double c,
                double s);
    // A job cuts the same shape at every depth: the arcs of TurnBetween met lately, with their sweeps
    // and the turn of their chords, so that the same arc costs no arc tangent, sine or cosine again.
    struct TurnMemo {
        std::array<std::uint64_t, 4> ends{};
        bool clockwise = false;
        bool known = false;
        int chords = 0;
        double sweep = 0;
        double c = 0;
        double s = 0;
    };
    std::unique_ptr<std::array<TurnMemo, 2048>> m_turns;
    bool seen(QPoint centre, double radius) const;
    bool inside(QPoint p) const {
        return static_cast<unsigned>(p.x()) < static_cast<unsigned>(m_width) &&
               static_cast<unsigned>(p.y()) < static_cast<unsigned>(m_height);
    }
    void clippedSegment(QPoint to);
    void segment(QPoint from, QPoint to);
    void line(int x0, int y0, int x1, int y1);

    QRgb *m_pixels = nullptr;
    qsizetype m_stride = 0;
    int m_width = 0;
    int m_height = 0;
    QRgb m_rgb = 0;
    QPoint m_pos;
};
