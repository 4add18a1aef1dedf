#pragma once

#include "ProgramStep.h"

#include <array>
#include <cstddef>
#include <functional>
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

// The same planning for a program that arrives in batches, handing planned steps on in order
// while holding only a window of them. A move's speeds depend on everything after it only
// until the slow-down from a stop ahead stops binding: once, looking back from the newest step,
// a junction's own limit is below what braking to rest at the newest step allows, every speed
// before that junction is final, whatever follows. The window grows as far as it takes to find
// such a junction, so the result is the whole-program plan to the bit.
class PlanningStream {
public:
    // Planned steps, in order; false stops the planning (add and finish then return false).
    using Output = std::function<bool(const ProgramStep *steps, size_t count)>;

    PlanningStream(MotionLimits limits, Output output, size_t window = 8192,
                   const std::array<double, 4> &start = {});

    bool add(const ProgramStep *steps, size_t count);
    bool finish(); // the program ends: the last steps come to rest
    double duration() const { return m_duration; }

private:
    bool settle(bool last);

    MotionLimits m_limits;
    Output m_output;
    size_t m_window, m_threshold;
    std::vector<ProgramStep> m_steps; // not yet handed on
    std::vector<double> m_junction;   // the junction limit at each one's start
    std::vector<double> m_entry;
    std::vector<std::array<double, 4>> m_directions; // of the batch being added
    bool m_hasCarriedEntry = false;
    double m_carriedEntry = 0; // the first step's entry as the forward pass left it
    std::array<double, 4> m_previousDir{};
    bool m_previousIsMove = false;
    double m_previousCruise = 0;
    std::array<double, 4> m_from{};
    double m_duration = 0;
    bool m_failed = false;
};

} // namespace drovo
