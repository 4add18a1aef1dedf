// The pen's quick paths against its plain ones: an arc whose sweep is worked out only when needed
// (and kept for the same ends met again) sets the very pixels of the arc drawn with its sweep given,
// and the pen's rounding is the library's.

#include "gcode/PathInterpreter.h"
#include "gcode/PenCanvas.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <random>
#include <vector>

namespace {

struct Arc {
    QPoint centre;
    double radius;
    double su, sv, eu, ev;
    bool clockwise;
};

// Arcs as a job gives them, and the awkward ones: ends on the axes, half and whole turns, ends a hair
// either side of the one-chord limit or of a whole turn, radii of whole pixels and not, centres off
// the picture, and the same ends again at another radius.
std::vector<Arc> arcs() {
    std::vector<Arc> result;
    std::mt19937 random(14);
    std::uniform_real_distribution<double> unit(-1, 1);
    std::uniform_int_distribution<int> place(-40, 240);
    std::uniform_int_distribution<int> radius(0, 60);
    const auto centre = [&] { return QPoint(place(random), place(random)); };
    for (int i = 0; i < 20000; ++i) {
        const double r = i % 7 == 0 ? radius(random) + 0.37 : radius(random);
        const double a = unit(random) * std::numbers::pi;
        const double length = 0.01 + std::abs(unit(random)) * 50;
        double turn = unit(random) * std::numbers::pi;
        switch (i % 8) {
        case 0: // a turn of a multiple of a quarter
            turn = std::numbers::pi / 2 * (i % 5);
            break;
        case 1: // just about nothing: a whole turn or a sliver
            turn = (i % 3 - 1) * 1e-9 * std::abs(unit(random));
            break;
        case 2: // around the cosine of the one-chord limit of a small radius
            turn = 2 * std::acos(1 - 0.25 / std::max(r, 1.0)) * (1 + 1e-9 * unit(random));
            break;
        default:
            break;
        }
        const double su = length * std::cos(a), sv = length * std::sin(a);
        const double scale = 0.5 + std::abs(unit(random));
        const double eu = scale * length * std::cos(a + turn), ev = scale * length * std::sin(a + turn);
        result.push_back({centre(), r, su, sv, eu, ev, (i & 1) != 0});
        if (i % 4 == 0) // the same ends again, another radius
            result.push_back({centre(), r + 1 + i % 3, su, sv, eu, ev, (i & 1) != 0});
        if (i % 16 == 0) // ends on the axes
            result.push_back({centre(), r, 0, length, -length, 0, (i & 2) != 0});
        if (i % 32 == 0) // zero-length direction
            result.push_back({centre(), r, 0, 0, eu, ev, (i & 2) != 0});
    }
    return result;
}

TEST(PenCanvasTest, anArcWhoseSweepIsWorkedOutOnDemandSetsTheSamePixels) {
    QImage given(200, 200, QImage::Format_RGB32), onDemand(200, 200, QImage::Format_RGB32);
    given.fill(Qt::white);
    onDemand.fill(Qt::white);
    PenCanvas a(given), b(onDemand);
    int k = 0;
    for (const Arc &arc : arcs()) {
        // A colour for each arc, so that pixels set in another order show as well.
        const QRgb colour = qRgb(k % 251, (k / 251) % 251, 7);
        ++k;
        a.setPenRgb(colour);
        b.setPenRgb(colour);
        a.ArcBetween(arc.centre, arc.radius, arc.su, arc.sv, arc.eu, arc.ev,
                     PathInterpreter::sweepOf(arc.su, arc.sv, arc.eu, arc.ev, arc.clockwise));
        b.TurnBetween(arc.centre, arc.radius, arc.su, arc.sv, arc.eu, arc.ev, arc.clockwise,
                      &PathInterpreter::sweepOf);
        ASSERT_EQ(a.PenPos(), b.PenPos()) << "arc " << k;
    }
    ASSERT_GT(k, 20000);
    int differing = 0;
    for (int y = 0; y < given.height(); ++y)
        for (int x = 0; x < given.width(); ++x)
            differing += given.pixel(x, y) != onDemand.pixel(x, y);
    EXPECT_EQ(differing, 0);
}

TEST(PenCanvasTest, pointsAreRoundedAsTheLibraryRoundsThem) {
    std::vector<double> values = {0.5,
                                  -0.5,
                                  1.5,
                                  -2.5,
                                  0.49999999999999994,
                                  -0.49999999999999994,
                                  4503599627370495.5,
                                  -4503599627370495.5,
                                  0x1p52,
                                  0x1p60,
                                  -0x1p62,
                                  0.0,
                                  -0.0,
                                  123456.49999999999};
    std::mt19937 random(7);
    std::uniform_real_distribution<double> spread(-5e6, 5e6);
    for (int i = 0; i < 100000; ++i) {
        const double v = spread(random);
        values.push_back(i % 2 ? v : std::floor(v) + 0.5);
    }
    for (const double v : values)
        ASSERT_EQ(PenCanvas::roundHalfAway(v), std::lround(v)) << v;
}

} // namespace
