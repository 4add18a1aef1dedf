#pragma once

#include "ProgramStep.h"

#include <array>
#include <vector>

namespace drovo {

// The limits the planner works within, taken from the configuration record.
struct MotionLimits {
    double maxVelocity = 86;      // mm/s along the path
    double maxAcceleration = 225; // mm/s^2 along the path
    std::array<double, 4> axisVelocity{86, 86, 86, 194};
    std::array<double, 4> axisAcceleration{250, 250, 250, 564};
    double junctionDeviation = 0.02; // mm: how far a corner may be rounded in speed terms
};

// Look-ahead planning: gives every move its entry, cruise and exit speed so that the whole
// program runs at the highest speeds the acceleration allows, slowing only for corners, for
// short segments and to stand still where the program waits (dwell, outputs, tool change, end).
class MotionPlanner {
public:
    explicit MotionPlanner(MotionLimits limits)
        : m_limits(limits) {}

    // Fills the speed fields of every step; returns the program's duration in seconds.
    double plan(std::vector<ProgramStep> &steps, const std::array<double, 4> &start = {}) const;

    static double duration(const std::vector<ProgramStep> &steps);

private:
    MotionLimits m_limits;
};

} // namespace drovo
