#pragma once

// Where the machine goes, line by line: the modal reading of G-code that both the controller's
// compiler and the program's picture use, so that the picture is the path that will be cut.
// A missing axis keeps its value; a line of coordinates without a motion code moves with the last
// one (G0-G3); G90/G91, G90.1/G91.1 for arc centres, G92, G17/G18/G19 and G20/G21 on any line
// count. Positions are kept in millimetres (A in degrees).
//
// Canned drilling cycles in the XY plane: G81 (drill), G82 (drill, dwell), G83 (peck, out to R
// between pecks), G73 (peck, a short back-off between pecks), G85 (bore, out at feed), G89
// (bore, dwell, out at feed), with R, Q, P, L and G98/G99, modal until G80 or another motion code:
// a line of a cycle makes several moves, the first in `move`, the others in moreMoves().
//
// G53 moves (G0, G1) to machine coordinates for its own line; G28 and G30 go home (by way of
// the point their axis words name) to the machine's home, or to where G28.1 or G30.1 stored it
// for the rest of the program. The machine frame is known as where the machine's zero lies in the
// program's coordinates (setMachineZero); a reader that does not know it takes the program's
// zero.
//
// Two ways to read: Strict, as the controller reads a program it is to run (a code it cannot
// honour, an arc that cannot be one, a feed move without a feed refuse the line with a reason),
// and Tolerant, as the picture reads any file (such a code leaves the path as it is, such an arc
// is drawn as the straight move it would at least be).

#include "rs274/Move.h"
#include "rs274/Words.h"

#include <functional>
#include <string>
#include <vector>

namespace rs274 {

class Interpreter {
public:
    enum class Mode { Strict, Tolerant };

    // What a line asks of the machine beside its move, in the order the controller does it: the
    // tool change, the output, the dwell, then the move, then the program stop.
    struct Actions {
        bool toolChange = false;
        double tool = 0;
        // 1 on (M3, M4), 0 off (M5), -1 unchanged.
        int output = -1;
        bool dwell = false;
        double dwellSeconds = 0;
        // M0 or M1: the run waits for the operator.
        bool programStop = false;
    };

    // Arcs are cut into chords no farther than this from the true arc.
    static constexpr double ChordToleranceMm = 0.005;
    // Beyond this no router reaches, and arithmetic on such words ends in infinities.
    static constexpr double ReachMm = 1e6;
    // How far an R arc's half chord may exceed its radius (0.00005 in): posts that round to
    // three decimals land within it; the arc is then a half circle on the chord.
    static constexpr double RadiusToleranceMm = 0.00127;

    explicit Interpreter(Mode mode = Mode::Strict)
        : m_mode(mode) {}

    // Before a program: the machine at its origin, coordinates in `fileUnitMm` millimetres (1,
    // or 25.4 for inches) until the file says otherwise, everything else as the controller starts.
    void reset(double fileUnitMm = 1.0);
    // Where the machine's own zero (its home: the top of Z) lies in the program's coordinates,
    // millimetres; kept across reset().
    void setMachineZero(const Position &zero) { m_machineZero = zero; }
    const Position &machineZero() const { return m_machineZero; }
    // Reads one line. `move` receives its motion (Kind::None when it does not move), `actions`
    // the rest. False when a Strict reading refuses the line: error() says why, and the line has
    // not moved the machine.
    bool execute(const Words &words, Move &move, Actions &actions);
    bool execute(const Words &words, Move &move) {
        Actions ignored;
        return execute(words, move, ignored);
    }

    // The moves of the last line after the first, in order: a canned cycle's.
    const std::vector<Move> &moreMoves() const { return m_more; }
    const std::string &error() const { return m_error; }
    const Position &position() const { return m_position; }
    // Millimetres per coordinate of the lines now read.
    double fileUnitMm() const { return m_unit; }
    bool absolute() const { return m_absolute; }
    int motion() const { return m_motion; }
    int plane() const { return m_plane; }
    bool arcCentreAbsolute() const { return m_arcCentreAbsolute; }
    bool ended() const { return m_ended; }
    // mm/s; 0 before any F.
    double feed() const { return m_feed; }
    // The G92 shift of every axis (millimetres, A in degrees).
    const Position &offset() const { return m_offset; }
    // The last line read was a motion line: it named a target for the motion in force, even one
    // where the machine already stands. A transform must rewrite such a line, or its target
    // would be reached uncorrected.
    bool lineIsMotion() const { return m_lineIsMotion; }
    // The last line read moved in the machine's frame (G53, G28, G30): no correction of the
    // program's coordinates applies to it.
    bool lineInMachineFrame() const { return m_lineInMachineFrame; }

    // The arc of `move` (Kind::Arc) from `start`.
    static Arc arcOf(const Position &start, const Move &move);
    // The signed sweep (radians; negative clockwise) from the direction (su, sv) to (eu, ev), both
    // from the centre, with arcOf's rule: an end on the start is a full turn.
    static double sweepOf(double su, double sv, double eu, double ev, bool clockwise);
    // An angle between a start and an end direction turned the arc's way, a whole turn when the
    // two are (within a hair) the same.
    static double turnWay(double sweep, bool clockwise);
    // The number of chords the controller cuts `arc` into.
    static int chordCount(const Arc &arc);
    // `move` from `start` as the controller's straight moves: arcs cut into its chords, a move too
    // short to travel left out. `out` receives each end point.
    static void cut(const Position &start, const Move &move,
                    const std::function<void(const Position &)> &out);
    // A move shorter than a nanometre is no move to the controller.
    static bool travels(const Position &from, const Position &to);
    // G73, G81-G83, G85 or G89 (`motion` the G number): a canned drilling cycle.
    static constexpr bool isCannedCycle(int motion) {
        return motion == 73 || motion == 81 || motion == 82 || motion == 83 || motion == 85 || motion == 89;
    }
    // "G81", "M6.1": a code in tenths as written.
    static std::string codeText(char letter, int tenths);

private:
    bool fail(std::string message);
    bool arcTo(const Words &words, bool clockwise, const Position &target, Move &move);
    // A straight move to `target`, when it travels.
    void straightTo(Move::Kind kind, const Position &target, Move &move);
    // G28 or G30 (`code` 280 or 300): by way of the named point to the stored home.
    void goHome(const Words &words, int code, Move &move);
    // One canned cycle line (m_motion 73 or 81-89); false when a Strict reading refuses it.
    bool cycle(const Words &words, Move &move);
    // Adds a move of the line: the first to `move`, the others to m_more.
    void appendMove(Move &move, Move::Kind kind, const Position &target, double seconds = 0,
                    bool hole = false);

    Mode m_mode;
    int m_motion = 0;
    int m_plane = 17;
    double m_unit = 1.0;
    bool m_absolute = true;
    bool m_arcCentreAbsolute = false;
    double m_feed = 0;
    Position m_position{};
    Position m_offset{};
    bool m_ended = false;
    bool m_lineIsMotion = false;
    bool m_lineInMachineFrame = false;
    std::string m_error;
    std::vector<Move> m_more;
    // The canned cycle's sticky words (millimetres, in the program's frame) and the height the
    // series of cycles started from (G98 returns there).
    struct CycleWords {
        double r = 0, z = 0, q = 0, p = 0;
        bool hasR = false, hasZ = false, hasQ = false;
        double initialZ = 0;
        bool inSeries = false;
    } m_cycle;
    // G98 (true, the default) or G99.
    bool m_retractToInitial = true;
    Position m_machineZero{};
    // G28's and G30's home in machine coordinates, as G28.1 and G30.1 store it.
    Position m_home28{}, m_home30{};
};

} // namespace rs274
