/*
 * Turns each line's collected words into at most one move, while keeping the modal state between
 * lines: motion mode, plane, unit, absolute or incremental distances, arc-centre mode, G92 offsets
 * and the current position in millimetres. reset must come before a file's first line, because
 * execute builds every target from that state. execute passes arcs to arcTo, which finds the
 * centre from R or from I/J/K and falls back to a straight feed when no arc can be formed. cut
 * later turns a stored move into points for drawing, using arcOf and turnWay to recover an arc's
 * radii, start angle and signed sweep.
 */
#include "gcode/PathInterpreter.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// Moves shorter than a nanometre are no moves to the controller.
bool travels(const PathInterpreter::Position &from, const PathInterpreter::Position &to) {
    double sq = 0;
    // All four axes count, A included, so a rotation alone is still a move.
    for (std::size_t a = 0; a < 4; ++a)
        sq += (to[a] - from[a]) * (to[a] - from[a]);
    return !(sq < 1e-18);
}

// u and v are the plane's axes and n its normal: G17 (the default) gives X,Y over Z, G18 gives Z,X
// over Y, and G19 gives Y,Z over X.
void planeAxes(int plane, int &u, int &v, int &n) {
    u = 0, v = 1, n = 2;
    if (plane == 18)
        u = 2, v = 0, n = 1;
    else if (plane == 19)
        u = 1, v = 2, n = 0;
}

} // namespace

// Every modal value returns to its default and only the given millimetres per file unit is kept,
// so nothing from an earlier pass carries over.
void PathInterpreter::reset(double fileUnitMm) {
    *this = PathInterpreter{};
    m_unit = fileUnitMm;
}

void PathInterpreter::execute(const PathWords &words, PathMove &move) {
    // The kind is cleared first, so a caller sees None for any line that does not move, including
    // every line after the program end.
    move.kind = PathMove::Kind::None;
    m_lineIsMotion = false;
    if (m_ended)
        return;
    bool dwell = false, setOffset = false, motionGiven = false;
    // G codes arrive as ten times their number, so 10 is G1 and 901 is G90.1; g / 10 then yields
    // the motion mode or the plane.
    for (int i = 0; i < words.gCount; ++i) {
        switch (const int g = words.gCodes[static_cast<std::size_t>(i)]) {
        case 0:
        case 10:
        case 20:
        case 30:
            m_motion = g / 10;
            motionGiven = true;
            break;
        case 40:
            dwell = true;
            break;
        case 170:
        case 180:
        case 190:
            m_plane = g / 10;
            break;
        case 200:
            // All G words are read before any coordinate is scaled, so a G20 or G21 already
            // applies to its own line's axis words.
            m_unit = 25.4;
            break;
        case 210:
            m_unit = 1.0;
            break;
        case 900:
            m_absolute = true;
            break;
        case 910:
            m_absolute = false;
            break;
        case 901:
            m_arcCentreAbsolute = true;
            break;
        case 911:
            m_arcCentreAbsolute = false;
            break;
        case 920:
            setOffset = true;
            break;
        default:
            break; // the controller either ignores it or refuses the file: the path stays
        }
    }

    // Example: at X = 10 mm, G92 X0 sets the X offset to 10, so a later absolute X5 goes to 15 mm;
    // A is never scaled by the unit.
    if (setOffset) {
        // G92: the present point takes the given coordinates on the named axes.
        for (std::size_t a = 0; a < 4; ++a)
            if (words.hasAxis[a])
                m_offset[a] = m_position[a] - words.axis[a] * (a == 3 ? 1.0 : m_unit);
    } else if (!dwell &&
               (words.anyAxis() || (motionGiven && m_motion >= 2 &&
                                    (words.hasIjk[0] || words.hasIjk[1] || words.hasIjk[2] || words.hasR)))) {
        // A line moves when it names an axis, or when it gives I, J, K or R together with a G2 or
        // G3 on that same line; a dwell never moves, and a G92 line only shifts offsets.
        m_lineIsMotion = true;
        // Axis by axis in scalars: the line's words were just stored one by one, and reading them
        // back as a whole array would stall on every line.
        const auto axisTarget = [&](std::size_t a) {
            if (!words.hasAxis[a])
                return m_position[a];
            const double v = words.axis[a] * (a == 3 ? 1.0 : m_unit);
            // Absolute words are measured from the G92 offset, while incremental words add to the
            // present point and ignore the offset.
            return m_absolute ? v + m_offset[a] : m_position[a] + v;
        };
        const double x = axisTarget(0), y = axisTarget(1), z = axisTarget(2), a = axisTarget(3);
        // Motion 2 is clockwise (G2) and 3 is counter-clockwise (G3).
        if (m_motion >= 2) {
            arcTo(words, m_motion == 2, Position{x, y, z, a}, move);
        } else {
            const double dx = x - m_position[0], dy = y - m_position[1], dz = z - m_position[2],
                         da = a - m_position[3];
            // Moves shorter than a nanometre are no moves to the controller.
            if (!(dx * dx + dy * dy + dz * dz + da * da < 1e-18)) {
                // A move too short to count leaves the position unchanged, so tiny incremental
                // steps are each measured from the same point.
                move.kind = m_motion == 0 ? PathMove::Kind::Rapid : PathMove::Kind::Feed;
                move.end[0] = m_position[0] = x;
                move.end[1] = m_position[1] = y;
                move.end[2] = m_position[2] = z;
                move.end[3] = m_position[3] = a;
            }
        }
    }
    // The end word still lets this line's own move through; only the lines after it are ignored.
    if (words.programEnd)
        m_ended = true;
}

void PathInterpreter::arcTo(const PathWords &words, bool clockwise, const Position &target, PathMove &move) {
    int u, v, n;
    planeAxes(m_plane, u, v, n);
    const auto U = static_cast<std::size_t>(u), V = static_cast<std::size_t>(v);
    // Only the plane's two axes decide the centre; the normal axis and A simply travel to the
    // target, which makes a helix when they change.
    const double su = m_position[U], sv = m_position[V];
    const double eu = target[U], ev = target[V];
    bool isArc = true;
    double cu = 0, cv = 0;
    if (words.hasR) {
        const double r = words.r * m_unit;
        const double du = eu - su, dv = ev - sv;
        const double d = std::hypot(du, dv);
        if (d < 1e-9) {
            isArc = false; // no arc by radius ends where it starts
        } else {
            // The centre on the chord's perpendicular: to the right of the chord for a clockwise arc
            // with a positive radius (the shorter arc), to the other side for a negative one.
            const double h = std::sqrt(std::max(0.0, r * r - d * d / 4));
            // Example: G2 from (0,0) to (10,0) with R13 gives d = 10, h = 12 and a centre of
            // (5,-12); a radius shorter than half the chord clamps h to 0 and puts the centre on
            // the chord's midpoint.
            const double sign = (clockwise ? -1.0 : 1.0) * (r > 0 ? 1.0 : -1.0);
            cu = (su + eu) / 2 + sign * h * (-dv / d);
            cv = (sv + ev) / 2 + sign * h * (du / d);
        }
    } else if (!words.hasIjk[U] && !words.hasIjk[V]) {
        isArc = false;
    } else {
        // An offset missing on either plane axis counts as 0.
        const double ou = words.hasIjk[U] ? words.ijk[U] * m_unit : 0;
        const double ov = words.hasIjk[V] ? words.ijk[V] * m_unit : 0;
        // With G90.1 the words give the centre itself, shifted by the G92 offset; otherwise they
        // are measured from the start.
        cu = m_arcCentreAbsolute ? ou + m_offset[U] : su + ou;
        cv = m_arcCentreAbsolute ? ov + m_offset[V] : sv + ov;
    }
    if (isArc && (su - cu) * (su - cu) + (sv - cv) * (sv - cv) < 1e-18)
        isArc = false; // a zero radius

    if (!isArc) {
        // Drawn as the straight move it would at least be.
        if (travels(m_position, target)) {
            move.kind = PathMove::Kind::Feed;
            move.end = target;
            m_position = target;
        }
        return;
    }
    // Only the centre and plane are stored, so arcOf can rebuild the radii and angles later from
    // whatever start point the caller supplies.
    move.kind = PathMove::Kind::Arc;
    move.clockwise = clockwise;
    move.plane = static_cast<uint8_t>(m_plane);
    move.end = target;
    move.centreU = cu;
    move.centreV = cv;
    m_position = target;
}

PathArc PathInterpreter::arcOf(const Position &start, const PathMove &move) {
    PathArc arc;
    planeAxes(move.plane, arc.u, arc.v, arc.n);
    const auto U = static_cast<std::size_t>(arc.u), V = static_cast<std::size_t>(arc.v);
    arc.cu = move.centreU;
    arc.cv = move.centreV;
    const double su = start[U], sv = start[V];
    const double eu = move.end[U], ev = move.end[V];
    arc.r0 = std::hypot(su - arc.cu, sv - arc.cv);
    // r0 and r1 can differ when I/J/K put the centre off the end's circle; cut then spirals from
    // one radius to the other.
    arc.r1 = std::hypot(eu - arc.cu, ev - arc.cv);
    arc.a0 = std::atan2(sv - arc.cv, su - arc.cu);
    const double a1 = std::atan2(ev - arc.cv, eu - arc.cu);
    arc.sweep = turnWay(a1 - arc.a0, move.clockwise);
    return arc;
}

double PathInterpreter::sweepOf(double su, double sv, double eu, double ev, bool clockwise) {
    // atan2 of the cross and dot products of the two centre-relative vectors gives their angle in
    // (-pi, pi] without finding each angle separately.
    return turnWay(std::atan2(su * ev - sv * eu, su * eu + sv * ev), clockwise);
}

// Clockwise sweeps come out negative and counter-clockwise ones positive: a counter-clockwise arc
// from angle 0 to -pi/2 gets -pi/2 + 2pi = 3pi/2.
double PathInterpreter::turnWay(double sweep, bool clockwise) {
    // An end on the start, or within a hair of it, is a full turn.
    if (clockwise) {
        if (sweep >= -1e-12)
            sweep -= 2 * std::numbers::pi;
    } else if (sweep <= 1e-12) {
        sweep += 2 * std::numbers::pi;
    }
    return sweep;
}

void PathInterpreter::cut(const Position &start, const PathMove &move,
                          const std::function<void(const Position &)> &emit) {
    // A straight move emits only its end, and only when that end differs from the start; None
    // emits nothing.
    switch (move.kind) {
    case PathMove::Kind::None:
        return;
    case PathMove::Kind::Rapid:
    case PathMove::Kind::Feed:
        if (travels(start, move.end))
            emit(move.end);
        return;
    case PathMove::Kind::Arc:
        break;
    }
    const PathArc arc = arcOf(start, move);
    // Step is the chord angle whose bulge equals the tolerance: with r0 = 10 and a tolerance of
    // 0.01, 2 acos(0.999) is about 0.0894 rad, so a half turn takes ceil(3.1416 / 0.0894) = 36
    // chords.
    const double step = 2 * std::acos(std::max(-1.0, 1 - ChordToleranceMm / arc.r0));
    // The 1e-6 floor keeps the division finite, and the count stays between 1 and 20000 chords.
    const int count =
        static_cast<int>(std::clamp(std::ceil(std::abs(arc.sweep) / std::max(step, 1e-6)), 1.0, 20000.0));
    const auto U = static_cast<std::size_t>(arc.u), V = static_cast<std::size_t>(arc.v),
               N = static_cast<std::size_t>(arc.n);
    Position at = start;
    for (int i = 1; i <= count; ++i) {
        const double f = double(i) / count;
        Position p;
        // The last point is the stored end exactly, so rounding in cos and sin cannot leave a gap
        // before the next move.
        if (i == count) {
            p = move.end;
        } else {
            const double angle = arc.a0 + arc.sweep * f;
            // Radius, normal axis and A are all interpolated linearly, so unequal radii give a
            // spiral and a change on the normal axis or A gives a helix.
            const double radius = arc.r0 + (arc.r1 - arc.r0) * f;
            p = start;
            p[U] = arc.cu + radius * std::cos(angle);
            p[V] = arc.cv + radius * std::sin(angle);
            p[N] = start[N] + (move.end[N] - start[N]) * f;
            p[3] = start[3] + (move.end[3] - start[3]) * f;
        }
        // at advances only when a point is emitted, so a point too close to the last drawn one is
        // skipped and the next point is measured from that same place.
        if (travels(at, p)) {
            emit(p);
            at = p;
        }
    }
}
