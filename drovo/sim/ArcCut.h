#pragma once

#include <array>
#include <cstdint>

namespace drovo {

// An arc as the controller cuts it: `count` chords from the start to the target, the points in
// between on a circle (or a spiral, when the start and end radii differ) about (cu, cv) in the
// plane of axes u and v, the other two axes moving evenly. The compiler and the program file's
// reader both get the points from point(), so a point stored as its index is the very point the
// compiler planned.
struct ArcCut {
    uint8_t u = 0, v = 1, n = 2;
    uint32_t count = 1;
    double cu = 0, cv = 0;
    double r0 = 0, r1 = 0;
    double a0 = 0, sweep = 0;
    std::array<double, 4> start{};
    std::array<double, 4> target{};

    // Point i of 1 .. count-1 (count is the target itself).
    std::array<double, 4> point(uint32_t i) const;
};

} // namespace drovo
