/*
 * Reads a program line by line into the machine's moves while keeping every modal setting (motion
 * code, plane, units, distance modes, G92 shift, feed, canned-cycle words, stored homes) from one
 * line to the next. execute first applies the line's G codes as modes, then checks reach and feed,
 * then reads the M codes, and then takes only one of several branches: store a home, go home, set
 * G92, refuse an axis word after G80, run a canned cycle, or make a plain move. Moves go out
 * either through appendMove (the first into the caller's move, the rest into m_more) or directly
 * through straightTo and arcTo, and each one advances m_position, so the next line starts where
 * this one ended. The static helpers arcOf, turnWay, chordCount and cut turn an arc Move back into
 * the controller's chords and use no reader state. Call reset before each program; the machine
 * zero survives it.
 */
#include "rs274/Interpreter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>

namespace rs274 {

namespace {

// Plane 18 gives u=Z, v=X with normal Y, and plane 19 gives u=Y, v=Z with normal X; any other
// value falls back to XY.
void planeAxes(int plane, int &u, int &v, int &n) {
    u = 0, v = 1, n = 2;
    if (plane == 18)
        u = 2, v = 0, n = 1;
    else if (plane == 19)
        u = 1, v = 2, n = 0;
}

// How far above the depth already drilled a peck comes back down at rapid (0.010 in).
constexpr double PeckClearanceMm = 0.254;
// Bounds that keep a mistyped cycle from planning without end.
constexpr int MaxCycleRepeats = 10000;
constexpr int MaxPecks = 10000;

} // namespace

// Codes arrive in tenths, so 911 prints as "G91.1" and 810 as "G81"; std::abs keeps the minus sign
// off the decimal digit.
std::string Interpreter::codeText(char letter, int tenths) {
    char buffer[32];
    if (tenths % 10)
        std::snprintf(buffer, sizeof buffer, "%c%d.%d", letter, tenths / 10, std::abs(tenths % 10));
    else
        std::snprintf(buffer, sizeof buffer, "%c%d", letter, tenths / 10);
    return buffer;
}

// Squared distance over all four axes, A's degrees included, is compared with (1e-9)²; a NaN
// difference fails the comparison and so counts as travel.
bool Interpreter::travels(const Position &from, const Position &to) {
    double sq = 0;
    for (std::size_t a = 0; a < 4; ++a)
        sq += (to[a] - from[a]) * (to[a] - from[a]);
    return !(sq < 1e-18);
}

void Interpreter::reset(double fileUnitMm) {
    const Position machineZero = m_machineZero;
    *this = Interpreter(m_mode);
    m_unit = fileUnitMm;
    m_machineZero = machineZero;
}

// Always returns false, so a caller can return fail(...) in one step.
bool Interpreter::fail(std::string message) {
    m_error = std::move(message);
    return false;
}

// The outputs are cleared first, so a refused line, or any line after the program's end, reports
// no move and no action.
bool Interpreter::execute(const Words &words, Move &move, Actions &actions) {
    move.kind = Move::Kind::None;
    actions = Actions{};
    m_lineIsMotion = false;
    m_lineInMachineFrame = false;
    m_more.clear();
    if (m_ended)
        return true;
    const bool strict = m_mode == Mode::Strict;
    bool dwell = false, setOffset = false, motionGiven = false, machineFrame = false;
    // G28, G30 (280, 300), or storing their home (281, 301); 0 for none.
    int home = 0;
    // Every G code is applied as a mode before any word is used, so G20 anywhere on a line scales
    // that line's coordinates and its F.
    for (int i = 0; i < words.gCount; ++i) {
        switch (const int g = words.gCodes[static_cast<std::size_t>(i)]) {
        case 0:
        case 10:
        case 20:
        case 30:
            m_motion = g / 10;
            motionGiven = true;
            // A plain motion code ends the series of cycles, so the next cycle records a new
            // starting height for G98.
            m_cycle.inSeries = false;
            break;
        case 730:
        case 810:
        case 820:
        case 830:
        case 850:
        case 890:
            // Changing from one cycle to another leaves inSeries set, so the series keeps its
            // first starting height.
            m_motion = g / 10;
            motionGiven = true;
            break;
        case 530:
            machineFrame = true;
            break;
        case 280:
        case 281:
        case 300:
        case 301:
            home = g;
            break;
        case 800:
            // The cycle ends; an axis word after it needs a motion code. Outside a cycle, as many
            // posts write it at the start, it changes nothing.
            if (Interpreter::isCannedCycle(m_motion))
                m_motion = 80;
            m_cycle.inSeries = false;
            break;
        case 980:
            m_retractToInitial = true;
            break;
        case 990:
            m_retractToInitial = false;
            break;
        // G4: the dwell. Its time is read further down, and the !dwell guards keep its X word from
        // being taken as a move.
        case 40:
            dwell = true;
            break;
        case 170:
        case 180:
        case 190:
            m_plane = g / 10;
            break;
        case 200:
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
        // Compensation off, work offsets, path control, feed mode and retract modes leave the
        // path as programmed on this machine; the simulated tools all have the same length.
        case 150:
        case 400:
        case 430:
        case 490:
        case 540:
        case 550:
        case 560:
        case 570:
        case 580:
        case 590:
        case 610:
        case 611:
        case 640:
        case 940:
        case 970:
            break;
        default:
            if (strict)
                return fail("unsupported code " + codeText('G', g));
            break; // the controller refuses the file: the picture's path stays
        }
    }
    // Each word is scaled by the unit before the check: X40000 under G20 is 1,016,000 mm and is
    // refused. Writing the test as !(<=) also refuses NaN.
    if (strict) {
        static constexpr char AxisLetters[] = {'X', 'Y', 'Z'};
        static constexpr char OffsetLetters[] = {'I', 'J', 'K'};
        // A is left free: a rotary axis may turn on for good.
        const auto beyondReach = [&](double value) { return !(std::abs(value * m_unit) <= ReachMm); };
        for (std::size_t a = 0; a < 3; ++a) {
            if (words.hasAxis[a] && beyondReach(words.axis[a]))
                return fail(std::string("coordinate ") + AxisLetters[a] + " is beyond 1000000 mm");
            if (words.hasIjk[a] && beyondReach(words.ijk[a]))
                return fail(std::string("coordinate ") + OffsetLetters[a] + " is beyond 1000000 mm");
        }
        if (words.hasR && beyondReach(words.r))
            return fail("coordinate R is beyond 1000000 mm");
    }
    if (words.hasF) {
        if (words.f >= 0)
            m_feed = words.f * m_unit / 60.0;
        else if (strict)
            return fail("negative feed rate");
    }

    // The end is applied only at the bottom of execute, so a line that carries M2 or M30 still
    // makes its own move.
    bool programEnd = false;
    for (int i = 0; i < words.mCount; ++i) {
        switch (const int m = words.mCodes[static_cast<std::size_t>(i)]) {
        case 0:
        case 10:
            actions.programStop = true;
            break;
        case 20:
        case 300:
            programEnd = true;
            break;
        case 30:
        case 40:
            actions.output = 1;
            break;
        case 50:
            actions.output = 0;
            break;
        case 60:
            actions.toolChange = true;
            break;
        case 70:
        case 80:
        case 90:
        case 480:
        case 490:
            break; // coolant and override switches: nothing this machine drives
        case 1060:
        case 1070:
            // A fan or a laser: the file was written for another machine.
            if (strict)
                return fail(codeText('M', m) + " switches a laser or a fan, which this router does not have");
            break;
        default:
            if (strict)
                return fail("unsupported code " + codeText('M', m));
            break;
        }
    }
    if (actions.toolChange)
        actions.tool = words.hasT ? words.t : 0;
    if (dwell) {
        // P gives the seconds; failing that an X word does, and failing both the time is 0.
        const double seconds = words.hasP ? words.p : (words.hasAxis[0] ? words.axis[0] : 0);
        if (seconds < 0 && strict)
            return fail("negative dwell time");
        actions.dwell = true;
        actions.dwellSeconds = seconds;
    }

    // Only one branch below runs per line, in this order: G28.1/G30.1, then G28/G30, then G92,
    // then the G80 check, then a cycle, then a plain move.
    if (home == 281 || home == 301) {
        // Where the machine stands, in its own coordinates, is the home from now on.
        Position &stored = home == 281 ? m_home28 : m_home30;
        for (std::size_t a = 0; a < 4; ++a)
            stored[a] = m_position[a] - m_machineZero[a];
    } else if (home != 0) {
        m_lineIsMotion = true;
        m_lineInMachineFrame = true;
        goHome(words, home, move);
    } else if (setOffset) {
        // G92: the present point takes the given coordinates on the named axes.
        for (std::size_t a = 0; a < 4; ++a)
            if (words.hasAxis[a])
                m_offset[a] = m_position[a] - words.axis[a] * (a == 3 ? 1.0 : m_unit);
    } else if (!dwell && m_motion == 80 && words.anyAxis()) {
        if (strict)
            return fail("an axis word after G80 needs a motion code (G0, G1, G2 or G3)");
    } else if (!dwell && Interpreter::isCannedCycle(m_motion) && words.anyAxis()) {
        m_lineIsMotion = true;
        if (machineFrame && strict)
            return fail("G53 moves only with G0 or G1");
        if (strict && m_feed <= 0)
            return fail(codeText('G', m_motion * 10) + " without a feed rate (F)");
        if (!cycle(words, move))
            return false;
    } else if (!dwell &&
               (words.anyAxis() || (motionGiven && (m_motion == 2 || m_motion == 3) && words.anyArcWord()))) {
        m_lineIsMotion = true;
        // Axis by axis in scalars: the line's words were just stored one by one, and reading them
        // back as a whole array would stall on every line.
        if (machineFrame && m_motion > 1) {
            if (strict)
                return fail("G53 moves only with G0 or G1");
            // Tolerant reading drops G53 for an arc and moves in the program's frame.
            machineFrame = false;
        }
        m_lineInMachineFrame = machineFrame;
        const auto axisTarget = [&](std::size_t a) {
            if (!words.hasAxis[a])
                return m_position[a];
            const double v = words.axis[a] * (a == 3 ? 1.0 : m_unit);
            // G53: machine coordinates, whatever the distance mode and the offsets.
            if (machineFrame)
                return m_machineZero[a] + v;
            // Incremental moves ignore the G92 shift, because it is already part of m_position.
            return m_absolute ? v + m_offset[a] : m_position[a] + v;
        };
        const Position target{axisTarget(0), axisTarget(1), axisTarget(2), axisTarget(3)};
        if (strict && m_motion >= 1 && m_feed <= 0)
            return fail(codeText('G', m_motion * 10) + " without a feed rate (F)");
        if (m_motion >= 2) {
            if (!arcTo(words, m_motion == 2, target, move))
                return false;
        } else {
            straightTo(m_motion == 0 ? Move::Kind::Rapid : Move::Kind::Feed, target, move);
        }
    }
    if (programEnd)
        m_ended = true;
    return true;
}

// Two rapids: first to the point the axis words name, then to the stored home. Axes that are not
// named keep their value in both moves, and a zero-length leg is dropped by appendMove.
void Interpreter::goHome(const Words &words, int code, Move &move) {
    const Position &stored = code == 280 ? m_home28 : m_home30;
    Position by = m_position;
    Position home = m_position;
    for (std::size_t a = 0; a < 4; ++a) {
        // Without axis words every axis but A goes home: a rotary axis is not unwound unasked.
        const bool named = words.hasAxis[a] || (!words.anyAxis() && a < 3);
        if (!named)
            continue;
        if (words.hasAxis[a]) {
            const double v = words.axis[a] * (a == 3 ? 1.0 : m_unit);
            by[a] = m_absolute ? v + m_offset[a] : m_position[a] + v;
        }
        home[a] = m_machineZero[a] + stored[a];
    }
    appendMove(move, Move::Kind::Rapid, by);
    appendMove(move, Move::Kind::Rapid, home);
}

// A move that does not travel is skipped, but a Dwell never is. The first accepted move fills the
// caller's move, and later ones go to m_more.
void Interpreter::appendMove(Move &move, Move::Kind kind, const Position &target, double seconds, bool hole) {
    if (kind != Move::Kind::Dwell && !travels(m_position, target))
        return;
    Move &next = move.kind == Move::Kind::None ? move : m_more.emplace_back();
    // Clearing the Move resets fields left over from an earlier use, such as clockwise, plane and
    // the arc centre.
    next = Move{};
    next.kind = kind;
    next.end = target;
    next.seconds = static_cast<float>(seconds);
    next.hole = hole;
    m_position = target;
}

bool Interpreter::cycle(const Words &words, Move &move) {
    const bool strict = m_mode == Mode::Strict;
    const std::string code = codeText('G', m_motion * 10);
    // A refusal: the controller's reason, or no move in the picture.
    const auto refuse = [&](const std::string &why) { return strict ? fail(code + ": " + why) : true; };
    if (m_plane != 17)
        return refuse("canned cycles are drilled in the XY plane (G17) only");
    if (words.hasAxis[3])
        return refuse("a canned cycle cannot turn the A axis");
    const double u = m_unit;
    if (!m_cycle.inSeries) {
        m_cycle.inSeries = true;
        // The starting height is taken once per series; G98 later returns to it.
        m_cycle.initialZ = m_position[2];
    }
    // R and Z in absolute terms; incremental R counts from where Z stands, incremental Z from R.
    if (words.hasR) {
        // With G91 at Z 10, R-2 gives r = 8. With G90 the G92 Z shift is added.
        m_cycle.r = m_absolute ? words.r * u + m_offset[2] : m_position[2] + words.r * u;
        m_cycle.hasR = true;
    }
    if (words.hasAxis[2]) {
        if (!m_cycle.hasR)
            return refuse("the retract plane R is missing");
        // Continuing that example, G91 Z-5 counts from R and gives a bottom at 3.
        m_cycle.z = m_absolute ? words.axis[2] * u + m_offset[2] : m_cycle.r + words.axis[2] * u;
        m_cycle.hasZ = true;
    }
    if (words.hasQ) {
        // The sign of Q is ignored.
        m_cycle.q = std::abs(words.q) * u;
        m_cycle.hasQ = true;
    }
    if (words.hasP)
        m_cycle.p = words.p;
    if (!m_cycle.hasR)
        return refuse("the retract plane R is missing");
    if (!m_cycle.hasZ)
        return refuse("the hole's bottom Z is missing");
    const double r = m_cycle.r, bottom = m_cycle.z;
    // A bottom equal to R is accepted; its feed to the bottom then does not travel and is dropped.
    if (bottom > r)
        return refuse("the hole's bottom Z lies above its retract plane R");
    const bool pecks = m_motion == 83 || m_motion == 73;
    if (pecks && !(m_cycle.hasQ && m_cycle.q > 0))
        return refuse("the peck depth Q must be greater than 0");
    // Pecks are counted before any move is planned: with 5 mm of depth and Q 0.0001 that is
    // 50,000, which is refused.
    if (pecks && (r - bottom) / m_cycle.q > MaxPecks)
        return refuse("the peck depth Q is so small that a hole takes more than " + std::to_string(MaxPecks) +
                      " pecks");
    if ((m_motion == 82 || m_motion == 89) && m_cycle.p < 0)
        return refuse("the dwell P must not be negative");
    int repeats = 1;
    if (words.hasL) {
        const double l = std::round(words.l);
        // Comparing with the rounded value refuses fractions such as L2.5, and the negated range
        // test also refuses NaN.
        if (!(l >= 1 && l <= MaxCycleRepeats) || l != words.l)
            return refuse("the repeat count L must be a whole number from 1 to " +
                          std::to_string(MaxCycleRepeats));
        repeats = static_cast<int>(l);
    }

    // G98 clears to the higher of R and the series' starting height; G99 clears to R.
    const double clear = m_retractToInitial ? std::max(r, m_cycle.initialZ) : r;
    const double a = m_position[3];
    double x = m_position[0], y = m_position[1];
    double z = m_position[2];
    // Below the retract plane the router first rises to it, where it stands.
    if (z < r) {
        appendMove(move, Move::Kind::Rapid, Position{x, y, r, a});
        z = r;
    }
    // Under G91 each repeat shifts X and Y again, so L5 X10 drills five holes 10 mm apart; under
    // G90 every repeat drills the same hole.
    for (int i = 0; i < repeats; ++i) {
        if (m_absolute) {
            x = words.hasAxis[0] ? words.axis[0] * u + m_offset[0] : x;
            y = words.hasAxis[1] ? words.axis[1] * u + m_offset[1] : y;
        } else {
            x += words.hasAxis[0] ? words.axis[0] * u : 0;
            y += words.hasAxis[1] ? words.axis[1] * u : 0;
        }
        const auto at = [&](double height) { return Position{x, y, height, a}; };
        // Across at the current height first, then down to R, so the move over the work never goes
        // below where the router stood.
        appendMove(move, Move::Kind::Rapid, at(z));
        appendMove(move, Move::Kind::Rapid, at(r));
        if (pecks) {
            const double q = m_cycle.q;
            // With R 0, bottom -5 and Q 2, the pecks feed to -2 and -4, and the last feed to -5 is
            // made below. G83 rapids out to R before coming back to 0.254 mm above the drilled
            // depth; G73 only backs off those 0.254 mm, capped at R.
            for (double depth = r - q; depth > bottom; depth -= q) {
                appendMove(move, Move::Kind::Feed, at(depth));
                if (m_motion == 83)
                    appendMove(move, Move::Kind::Rapid, at(r));
                appendMove(move, Move::Kind::Rapid, at(std::min(r, depth + PeckClearanceMm)));
            }
        }
        // Only this final feed is marked as the hole.
        appendMove(move, Move::Kind::Feed, at(bottom), 0, true);
        if (m_motion == 82 || m_motion == 89)
            appendMove(move, Move::Kind::Dwell, at(bottom), m_cycle.p);
        if (m_motion == 85 || m_motion == 89)
            appendMove(move, Move::Kind::Feed, at(r));
        appendMove(move, Move::Kind::Rapid, at(clear));
        // The next repeat starts its rapid across from the clearance height.
        z = clear;
    }
    return true;
}

void Interpreter::straightTo(Move::Kind kind, const Position &target, Move &move) {
    // When the move does not travel, move is left untouched, still Kind::None from execute.
    if (!travels(m_position, target))
        return;
    move.kind = kind;
    move.end = target;
    m_position = target;
}

bool Interpreter::arcTo(const Words &words, bool clockwise, const Position &target, Move &move) {
    const bool strict = m_mode == Mode::Strict;
    int u, v, n;
    planeAxes(m_plane, u, v, n);
    const auto U = static_cast<std::size_t>(u), V = static_cast<std::size_t>(v);
    const double su = m_position[U], sv = m_position[V];
    const double eu = target[U], ev = target[V];
    // Not an arc: refused, or drawn as the straight move it would at least be.
    const auto notAnArc = [&](const char *why) {
        if (strict)
            return fail(why);
        straightTo(Move::Kind::Feed, target, move);
        return true;
    };
    double cu = 0, cv = 0;
    if (words.hasR) {
        // From (0,0) to (10,0) with G2 R6: d = 10 and h = √(36 − 25) ≈ 3.317, so the centre is (5,
        // −3.317). With R5, h = 0 and the arc is a half circle on the chord.
        const double r = words.r * m_unit;
        const double du = eu - su, dv = ev - sv;
        const double d = std::hypot(du, dv);
        if (d < 1e-9)
            return notAnArc("arc by R needs an end point different from its start");
        // Only Strict reading checks this. A half chord larger than |r| within the tolerance is
        // accepted, and h below is clamped to 0, which makes the half circle.
        if (strict && d / 2 - std::abs(r) > RadiusToleranceMm) {
            char why[160];
            std::snprintf(why, sizeof why,
                          "the arc's end is %.4f mm farther from its start than twice its radius R%g",
                          d - 2 * std::abs(r), words.r);
            return fail(why);
        }
        // The centre on the chord's perpendicular: to the right of the chord for a clockwise arc
        // with a positive radius (the shorter arc), to the other side for a negative one.
        const double h = std::sqrt(std::max(0.0, r * r - d * d / 4));
        const double sign = (clockwise ? -1.0 : 1.0) * (r > 0 ? 1.0 : -1.0);
        cu = (su + eu) / 2 + sign * h * (-dv / d);
        cv = (sv + ev) / 2 + sign * h * (du / d);
    } else {
        // Only the plane's two offsets count: a K word on an XY arc is ignored, and a missing one
        // of the two is taken as 0.
        if (!words.hasIjk[U] && !words.hasIjk[V])
            return notAnArc("arc without centre (I J K) or radius (R)");
        const double ou = words.hasIjk[U] ? words.ijk[U] * m_unit : 0;
        const double ov = words.hasIjk[V] ? words.ijk[V] * m_unit : 0;
        // Under G90.1 the centre is absolute in the program's frame and gets the G92 shift;
        // otherwise it counts from the start.
        cu = m_arcCentreAbsolute ? ou + m_offset[U] : su + ou;
        cv = m_arcCentreAbsolute ? ov + m_offset[V] : sv + ov;
    }
    const double r0 = std::hypot(su - cu, sv - cv);
    if (r0 < 1e-9)
        return notAnArc("arc with zero radius");
    if (strict) {
        const double r1 = std::hypot(eu - cu, ev - cv);
        // The end's radius may differ by the larger of 0.02 mm and 0.1 % of the start radius, so
        // at r0 = 50 the limit is 0.05 mm.
        if (std::abs(r0 - r1) > std::max(0.02, 0.001 * r0))
            return fail("arc end point is not on the arc (radius differs by " +
                        std::to_string(std::abs(r0 - r1)) + " mm)");
    }
    // Only the centre, plane and direction are stored; arcOf works out the angles and sweep later
    // from the start and end.
    move.kind = Move::Kind::Arc;
    move.clockwise = clockwise;
    move.plane = static_cast<uint8_t>(m_plane);
    move.end = target;
    move.centreU = cu;
    move.centreV = cv;
    m_position = target;
    return true;
}

Arc Interpreter::arcOf(const Position &start, const Move &move) {
    Arc arc;
    planeAxes(move.plane, arc.u, arc.v, arc.n);
    const auto U = static_cast<std::size_t>(arc.u), V = static_cast<std::size_t>(arc.v);
    arc.cu = move.centreU;
    arc.cv = move.centreV;
    const double su = start[U], sv = start[V];
    const double eu = move.end[U], ev = move.end[V];
    arc.r0 = std::hypot(su - arc.cu, sv - arc.cv);
    arc.r1 = std::hypot(eu - arc.cu, ev - arc.cv);
    // Both angles come from atan2 in (−π, π], and turnWay turns their difference the arc's way.
    arc.a0 = std::atan2(sv - arc.cv, su - arc.cu);
    const double a1 = std::atan2(ev - arc.cv, eu - arc.cu);
    arc.sweep = turnWay(a1 - arc.a0, move.clockwise);
    return arc;
}

double Interpreter::sweepOf(double su, double sv, double eu, double ev, bool clockwise) {
    // atan2 of the cross and dot products is the signed angle from start to end direction in (−π,
    // π], whatever the two lengths.
    return turnWay(std::atan2(su * ev - sv * eu, su * eu + sv * ev), clockwise);
}

// Counterclockwise from angle 0 to −π/2 gives a difference of −π/2, which becomes 3π/2; the same
// pair clockwise stays −π/2.
double Interpreter::turnWay(double sweep, bool clockwise) {
    // An end on the start, or within a hair of it, is a full turn.
    if (clockwise) {
        if (sweep >= -1e-12)
            sweep -= 2 * std::numbers::pi;
    } else if (sweep <= 1e-12) {
        sweep += 2 * std::numbers::pi;
    }
    return sweep;
}

int Interpreter::chordCount(const Arc &arc) {
    // The angle of a chord whose sagitta is the tolerance, from r(1 − cos(step/2)) = tolerance. At
    // r0 = 10, step ≈ 0.0632 rad, so a full circle takes 100 chords. Below half the tolerance in
    // radius the cosine is clamped at −1, and step becomes a full turn.
    const double step = 2 * std::acos(std::max(-1.0, 1 - ChordToleranceMm / arc.r0));
    // For a huge radius, acos rounds to 0 and the 1e-6 floor keeps the division finite; the count
    // is held between 1 and 20000.
    return static_cast<int>(std::clamp(std::ceil(std::abs(arc.sweep) / std::max(step, 1e-6)), 1.0, 20000.0));
}

void Interpreter::cut(const Position &start, const Move &move,
                      const std::function<void(const Position &)> &out) {
    switch (move.kind) {
    case Move::Kind::None:
    case Move::Kind::Dwell:
        return;
    case Move::Kind::Rapid:
    case Move::Kind::Feed:
        if (travels(start, move.end))
            out(move.end);
        return;
    case Move::Kind::Arc:
        break;
    }
    const Arc arc = arcOf(start, move);
    const int count = chordCount(arc);
    const auto U = static_cast<std::size_t>(arc.u), V = static_cast<std::size_t>(arc.v),
               N = static_cast<std::size_t>(arc.n);
    Position at = start;
    // The last point is the move's end itself, so rounding in the angles cannot leave the path
    // short of the next move's start.
    for (int i = 1; i <= count; ++i) {
        const double f = double(i) / count;
        Position p;
        if (i == count) {
            p = move.end;
        } else {
            const double angle = arc.a0 + arc.sweep * f;
            // The radius is blended from r0 to r1, so an end tolerated slightly off the circle is
            // reached along a gentle spiral. The normal axis and A are blended linearly, which
            // gives a helix.
            const double radius = arc.r0 + (arc.r1 - arc.r0) * f;
            p = start;
            p[U] = arc.cu + radius * std::cos(angle);
            p[V] = arc.cv + radius * std::sin(angle);
            p[N] = start[N] + (move.end[N] - start[N]) * f;
            p[3] = start[3] + (move.end[3] - start[3]) * f;
        }
        // Chords that do not travel are skipped; at follows the last point sent out.
        if (travels(at, p)) {
            out(p);
            at = p;
        }
    }
}

} // namespace rs274
