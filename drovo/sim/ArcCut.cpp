#include "ArcCut.h"

#include <cmath>

namespace drovo {

// Kept out of line, in one place: the reader of a program file must come to the same bits as
// the compiler did, so the arithmetic may not be rearranged differently at two call sites.
std::array<double, 4> ArcCut::point(uint32_t i) const {
    const double f = double(i) / count;
    const double angle = a0 + sweep * f;
    const double radius = r0 + (r1 - r0) * f;
    std::array<double, 4> p = start;
    p[u] = cu + radius * std::cos(angle);
    p[v] = cv + radius * std::sin(angle);
    p[n] = start[n] + (target[n] - start[n]) * f;
    p[3] = start[3] + (target[3] - start[3]) * f;
    return p;
}

} // namespace drovo
