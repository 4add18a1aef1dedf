#include "gcode/PenCanvas.h"

#include <QImage>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <utility>
#include <numbers>

namespace {

// Far-off points are clipped anyway; keeping them within this range keeps the integer arithmetic
// away from overflow.
constexpr int FarLimit = 1 << 22;

// A circle of FarLimit pixels needs about 9,000 quarter-pixel chords; more would only spin.
constexpr double MaxChords = 16384;

QPoint bounded(QPoint p) {
    return {std::clamp(p.x(), -FarLimit, FarLimit), std::clamp(p.y(), -FarLimit, FarLimit)};
}

} // namespace

PenCanvas::PenCanvas(QImage &image)
    : m_rgb(QColor(Qt::black).rgb()) {
    if (image.depth() == 32) {
        // bits() detaches once here, never per pixel.
        m_pixels = reinterpret_cast<QRgb *>(image.bits());
        m_stride = image.bytesPerLine() / static_cast<qsizetype>(sizeof(QRgb));
        m_width = image.width();
        m_height = image.height();
    }
}

void PenCanvas::clippedSegment(QPoint to) {
    segment(bounded(m_pos), bounded(to));
}

PenCanvas::Step PenCanvas::computedStep(double radiusPixels) {
    // A chord of angle a strays r(1 - cos(a/2)) from the circle. Beyond a few pixels 2*sqrt(0.5/r)
    // is a little short of the exact 2*acos(1 - 0.25/r), so it errs on the side of one chord more.
    const double angle = radiusPixels > 4      ? 2 * std::sqrt(0.5 / radiusPixels)
                         : radiusPixels > 0.25 ? 2 * std::acos(1 - 0.25 / radiusPixels)
                                               : 2 * std::numbers::pi;
    return {angle, std::cos(angle)};
}

PenCanvas::Step PenCanvas::chordStep(double radiusPixels) {
    // The preview's arcs have radii of whole pixels, most of them small: their steps are worked out
    // once, the same numbers the formula gives.
    static constexpr int Kept = 4096;
    static const std::array<Step, Kept> kept = [] {
        std::array<Step, Kept> steps{};
        for (int r = 0; r < Kept; ++r)
            steps[static_cast<std::size_t>(r)] = computedStep(r);
        return steps;
    }();
    if (radiusPixels >= 0 && radiusPixels < Kept) {
        const auto whole = static_cast<int>(radiusPixels);
        if (whole == radiusPixels)
            return kept[static_cast<std::size_t>(whole)];
    }
    return computedStep(radiusPixels);
}

int PenCanvas::chordsOver(double step, double sweepRadians) {
    const double sweep = std::fabs(sweepRadians);
    if (!(sweep > 0) || !std::isfinite(step))
        return 1;
    return static_cast<int>(std::clamp(std::ceil(sweep / step), 1.0, MaxChords));
}

int PenCanvas::chordsFor(double radiusPixels, double sweepRadians) {
    return chordsOver(chordStep(radiusPixels).angle, sweepRadians);
}

void PenCanvas::AngleArc(QPoint centre, double radius, double startDegrees, double sweepDegrees) {
    const double startRadians = startDegrees * std::numbers::pi / 180.0;
    const double sweepRadians = sweepDegrees * std::numbers::pi / 180.0;
    const double endRadians = startRadians + sweepRadians;
    arcFrom(centre, radius, std::cos(startRadians), std::sin(startRadians), std::cos(endRadians),
            std::sin(endRadians), sweepRadians);
}

namespace {

// The unit direction of (u, v) and the length it had; a direction of no length points at angle 0,
// as the arc tangent of (0, 0) does.
struct Direction {
    double c, s, length;
};

Direction directionOf(double u, double v) {
    const double length = std::hypot(u, v);
    return length > 0 ? Direction{u / length, v / length, length} : Direction{1.0, 0.0, length};
}

} // namespace

void PenCanvas::ArcBetween(QPoint centre, double radius, double su, double sv, double eu, double ev,
                           double sweepRadians) {
    const Direction start = directionOf(su, sv), end = directionOf(eu, ev);
    arcFrom(centre, radius, start.c, start.s, end.c, end.s, sweepRadians);
}

bool PenCanvas::seen(QPoint centre, double radius) const {
    // A circle that misses the picture draws nothing; zoomed in, most arcs do.
    const double r = radius + 1;
    return centre.x() + r >= 0 && centre.x() - r < m_width && centre.y() + r >= 0 &&
           centre.y() - r < m_height;
}

void PenCanvas::TurnBetween(QPoint centre, double radius, double su, double sv, double eu, double ev,
                            bool clockwise, SweepOf sweepOf) {
    const Direction start = directionOf(su, sv), end = directionOf(eu, ev);
    LineTo(onArc(centre, radius, start.c, start.s));
    const QPoint last = onArc(centre, radius, end.c, end.s);
    if (radius > 0 && radius < FarLimit && seen(centre, radius)) {
        // An arc turning the short way by clearly less than one chord's angle is one chord, whatever
        // the arc tangent would give to the last bit: the sine of its turn has the turning's sign and
        // is far from 0 (so the turn is no whole one), and its cosine lies clearly above the
        // chord's. The margins are many times the rounding of any of these numbers.
        const Step step = chordStep(radius);
        const double lengths = start.length * end.length;
        const double cross = su * ev - sv * eu, dot = su * eu + sv * ev;
        const bool oneChord = lengths > 0 &&
                              (clockwise ? cross <= -1e-6 * lengths : cross >= 1e-6 * lengths) &&
                              dot >= (step.cosine + 1e-9) * lengths;
        if (oneChord) {
            LineTo(last);
        } else {
            // The same ends to the bit give the same sweep, and the same count of chords the same turn.
            const std::array<std::uint64_t, 4> ends{
                std::bit_cast<std::uint64_t>(su), std::bit_cast<std::uint64_t>(sv),
                std::bit_cast<std::uint64_t>(eu), std::bit_cast<std::uint64_t>(ev)};
            if (!m_turns)
                m_turns = std::make_unique<std::array<TurnMemo, 2048>>();
            const std::uint64_t hash = (ends[0] * 0x9E3779B97F4A7C15ULL) ^ (ends[1] * 0xC2B2AE3D27D4EB4FULL) ^
                                       (ends[2] * 0x165667B19E3779F9ULL) ^ (ends[3] * 0x27D4EB2F165667C5ULL) ^
                                       (clockwise ? 1 : 0);
            TurnMemo &memo = (*m_turns)[static_cast<std::size_t>((hash ^ (hash >> 29)) % m_turns->size())];
            if (!memo.known || memo.ends != ends || memo.clockwise != clockwise)
                memo = {ends, clockwise, true, 0, sweepOf(su, sv, eu, ev, clockwise), 0, 0};
            if (memo.sweep != 0) {
                const int count = chordsOver(step.angle, memo.sweep);
                if (count > 1 && count != memo.chords) {
                    const double turn = memo.sweep / count;
                    memo.chords = count;
                    memo.c = std::cos(turn);
                    memo.s = std::sin(turn);
                }
                chords(centre, radius, start.c, start.s, last, count, memo.c, memo.s);
            }
        }
    }
    m_pos = last;
}

void PenCanvas::arcFrom(QPoint centre, double radius, double cs, double ss, double ce, double se,
                        double sweepRadians) {
    LineTo(onArc(centre, radius, cs, ss));
    const QPoint end = onArc(centre, radius, ce, se);
    if (radius > 0 && sweepRadians != 0 && radius < FarLimit && seen(centre, radius)) {
        const int count = chordsFor(radius, sweepRadians);
        const double turn = sweepRadians / count;
        chords(centre, radius, cs, ss, end, count, count > 1 ? std::cos(turn) : 0,
               count > 1 ? std::sin(turn) : 0);
    }
    m_pos = end;
}

void PenCanvas::chords(QPoint centre, double radius, double cs, double ss, QPoint end, int count, double c,
                       double s) {
    double u = radius * cs, v = radius * ss;
    for (int k = 1; k < count; ++k) {
        const double w = u * c - v * s;
        v = u * s + v * c;
        u = w;
        LineTo({static_cast<int>(roundHalfAway(centre.x() + u)),
                static_cast<int>(roundHalfAway(centre.y() - v))});
    }
    LineTo(end);
}

void PenCanvas::segment(QPoint from, QPoint to) {
    if (!m_pixels)
        return;
    const auto inside = [this](QPoint p) {
        return p.x() >= 0 && p.y() >= 0 && p.x() < m_width && p.y() < m_height;
    };
    if (inside(from) && inside(to)) {
        line(from.x(), from.y(), to.x(), to.y());
        return;
    }
    // Cut to the picture first (Liang-Barsky), so a segment reaching far outside costs no more than
    // its visible part.
    const double x0 = from.x(), y0 = from.y();
    const double dx = to.x() - x0, dy = to.y() - y0;
    double t0 = 0, t1 = 1;
    const auto clip = [&](double p, double q) {
        if (p == 0)
            return q >= 0;
        const double t = q / p;
        if (p < 0) {
            if (t > t1)
                return false;
            t0 = std::max(t0, t);
        } else {
            if (t < t0)
                return false;
            t1 = std::min(t1, t);
        }
        return true;
    };
    if (!clip(-dx, x0) || !clip(dx, m_width - 1 - x0) || !clip(-dy, y0) || !clip(dy, m_height - 1 - y0))
        return;
    const auto at = [&](double t) {
        return QPoint(std::clamp(static_cast<int>(std::lround(x0 + t * dx)), 0, m_width - 1),
                      std::clamp(static_cast<int>(std::lround(y0 + t * dy)), 0, m_height - 1));
    };
    const QPoint a = at(t0), b = at(t1);
    line(a.x(), a.y(), b.x(), b.y());
}

// One pixel per step along the longer axis, both ends drawn, the other axis followed in 16.16
// fixed point and rounded as the toolkit's painter rounds its own one-pixel lines, so a picture
// reads the same whichever of the two drew it. Both ends lie inside the picture.
void PenCanvas::line(int x0, int y0, int x1, int y1) {
    const bool steep = std::abs(x1 - x0) < std::abs(y1 - y0);
    if (steep ? y0 > y1 : x0 > x1) {
        std::swap(x0, x1);
        std::swap(y0, y1);
    }
    const int du = steep ? y1 - y0 : x1 - x0;
    if (du == 0) {
        m_pixels[static_cast<qsizetype>(y0) * m_stride + x0] = m_rgb;
        return;
    }
    const std::int64_t dv = steep ? x1 - x0 : y1 - y0;
    const std::int64_t step = dv * 65536 / du;
    std::int64_t v = (static_cast<std::int64_t>(steep ? x0 : y0) << 16) + (step > 0 ? (step + 1) >> 1 : 0);
    if (steep) {
        QRgb *row = m_pixels + static_cast<qsizetype>(y0) * m_stride;
        for (int k = 0; k <= du; ++k, row += m_stride, v += step)
            row[v >> 16] = m_rgb;
    } else {
        QRgb *column = m_pixels + x0;
        for (int k = 0; k <= du; ++k, ++column, v += step)
            column[static_cast<qsizetype>(v >> 16) * m_stride] = m_rgb;
    }
}
