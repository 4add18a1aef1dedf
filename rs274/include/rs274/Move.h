#pragma once

// What one line moves, and an arc's shape as the controller cuts it.

#include <array>
#include <cstdint>

namespace rs274 {

using Position = std::array<double, 4>;

// A move of one line. It starts where the previous move ended. Millimetres, A in degrees. A
// canned cycle's line makes several; a pause in one of them (G82, G89) is a Dwell where the
// machine stands.
struct Move {
    enum class Kind : uint8_t { None, Rapid, Feed, Arc, Dwell };
    Kind kind = Kind::None;
    bool clockwise = false;
    // 17, 18 or 19: the plane an arc turns in.
    uint8_t plane = 17;
    // A canned cycle's feed to the bottom of its hole: seen from above it is a point, which a
    // picture marks.
    bool hole = false;
    // A Dwell's seconds.
    float seconds = 0;
    Position end{};
    // An arc's centre on its plane's first and second axis.
    double centreU = 0;
    double centreV = 0;
};

// Centre, radii at start and end, start angle and signed sweep (negative clockwise) on the
// plane's axes u and v, n along its normal.
struct Arc {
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

} // namespace rs274
