#pragma once

// The status record's counters are 32-bit: a value beyond them (a clock after 24 days, a position
// in steps of a machine with a fine screw far from home, a line of a huge job) stops at the limit
// instead of wrapping round to a number that means something else.

#include <cmath>
#include <cstdint>
#include <limits>

namespace drovo {

inline int32_t saturated(double value) {
    if (std::isnan(value))
        return 0;
    if (value >= double(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    if (value <= double(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    return int32_t(std::lround(value));
}

inline int32_t saturated(int64_t value) {
    if (value > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    if (value < std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    return int32_t(value);
}

inline int32_t saturated(uint64_t value) {
    return value > uint64_t(std::numeric_limits<int32_t>::max()) ? std::numeric_limits<int32_t>::max()
                                                                 : int32_t(value);
}

} // namespace drovo
