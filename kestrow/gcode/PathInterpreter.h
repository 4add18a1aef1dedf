#pragma once

// Where the machine goes, line by line: the modal reading of G-code that the controller itself
// does, so the picture shows the path that will be cut and not the words as they stand. A missing
// axis keeps its value; a line of coordinates without a motion code moves with the last one
// (G0-G3); G90/G91, G90.1/G91.1 for arc centres, G92, G17/G18/G19 and G20/G21 on any line count.
// Positions are kept in millimetres (A in degrees) with the controller's own arithmetic, so both
// readings of the same words agree to the last bit. Tolerant as the reader is: a code the
// controller would refuse leaves the path as it is, and an arc that cannot be one is a straight
// move.

#include <array>
#include <cstdint>
#include <functional>

// The words of one line that bear on the path, as the reader collects them.
struct PathWords {
    static constexpr int MaxCodes = 16;
    // G numbers in tenths, in the order written: G91.1 is 911.
    std::array<int, MaxCodes> gCodes{};
    int gCount = 0;
    // X Y Z A.
    std::array<double, 4> axis{};
    std::array<bool, 4> hasAxis{};
    // I J K.
    std::array<double, 3> ijk{};
    std::array<bool, 3> hasIjk{};
    double r = 0;
    bool hasR = false;
    // M2 or M30: the controller reads nothing after this line.
    bool programEnd = false;
    // A coordinate word (X Y Z I J K R) may lie beyond any machine's reach; the line's unit,
    // known only once all its G words are read, decides.
    bool mayBeBeyondReach = false;

    // Before each line: no words. The values are read only where their flag is set.
    void clear() {
        gCount = 0;
        hasAxis = {};
        hasIjk = {};
        hasR = false;
        programEnd = false;
        mayBeBeyondReach = false;
    }
    void addG(double value) {
        if (gCount < MaxCodes)
            gCodes[static_cast<std::size_t>(gCount++)] = tenths(value);
    }
    void addM(double value) {
        const int code = tenths(value);
        if (code == 20 || code == 300)
            programEnd = true;
    }
    // A code in tenths, rounded half away from zero as the controller rounds it (-1 for none the
    // path knows); inline, unlike the library's lround, as nearly every line has one.
    static int tenths(double value) {
        const double t = value * 10;
        if (!(t > -2e9 && t < 2e9))
            return -1;
        return static_cast<int>(t < 0 ? t - 0.5 : t + 0.5);
    }
    bool anyAxis() const { return hasAxis[0] || hasAxis[1] || hasAxis[2] || hasAxis[3]; }
};

// The move of one line. It starts where the previous move ended.
struct PathMove {
    enum class Kind : uint8_t { None, Rapid, Feed, Arc };
    Kind kind = Kind::None;
    bool clockwise = false;
    // 17, 18 or 19: the plane an arc turns in.
    uint8_t plane = 17;
    // Millimetres, A in degrees.
    std::array<double, 4> end{};
    // An arc's centre on its plane's first and second axis, in millimetres.
    double centreU = 0;
    double centreV = 0;
};

// An arc's shape as the controller cuts it: centre, radii at start and end, start angle and
// signed sweep (negative clockwise) on the plane's axes u and v, n along its normal.
struct PathArc {
    int u = 0;
    int v = 1;
    int n = 2;
    double cu = 0;
    double cv = 0;
    double r0 = 0;
    double r1 = 0;
    double a0 = 0;
    double sweep = 0;
};

class PathInterpreter {
public:
    using Position = std::array<double, 4>;

    // The controller cuts arcs into chords no farther than this from the true arc.
    static constexpr double ChordToleranceMm = 0.005;

    // Before a pass: the machine at the program's origin, coordinates in `fileUnitMm` millimetres
    // (1, or 25.4 for inches) until the file says otherwise, everything else as the controller
    // starts.
    void reset(double fileUnitMm);
    // Reads one line; `move` receives its motion (Kind::None when the line does not move).
    void execute(const PathWords &words, PathMove &move);

    const Position &position() const { return m_position; }
    // Millimetres per coordinate of the lines now read.
    double fileUnitMm() const { return m_unit; }
    bool absolute() const { return m_absolute; }
    int motion() const { return m_motion; }
    int plane() const { return m_plane; }
    bool arcCentreAbsolute() const { return m_arcCentreAbsolute; }
    bool ended() const { return m_ended; }
    // The G92 shift of every axis (millimetres, A in degrees).
    const Position &offset() const { return m_offset; }
    // The last line read was a motion line: it named a target for the motion in force, even one
    // where the machine already stands. A transform must rewrite such a line, or its target
    // would be reached uncorrected.
    bool lineIsMotion() const { return m_lineIsMotion; }

    // The arc of `move` (Kind::Arc) from `start`.
    static PathArc arcOf(const Position &start, const PathMove &move);
    // The signed sweep (radians; negative clockwise) from the direction (su, sv) to (eu, ev), both
    // from the centre, with arcOf's rule: an end on the start is a full turn. One arc tangent.
    static double sweepOf(double su, double sv, double eu, double ev, bool clockwise);
    // An angle between a start and an end direction turned the arc's way, a whole turn when the
    // two are (within a hair) the same.
    static double turnWay(double sweep, bool clockwise);
    // `move` from `start` as the controller's straight moves: arcs cut into its chords, a move too
    // short to travel left out. `emit` receives each end point.
    static void cut(const Position &start, const PathMove &move,
                    const std::function<void(const Position &)> &emit);

private:
    void arcTo(const PathWords &words, bool clockwise, const Position &target, PathMove &move);

    int m_motion = 0;
    int m_plane = 17;
    double m_unit = 1.0;
    bool m_absolute = true;
    bool m_arcCentreAbsolute = false;
    Position m_position{};
    Position m_offset{};
    bool m_ended = false;
    bool m_lineIsMotion = false;
};
