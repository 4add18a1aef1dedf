#include "MotionPlanner.h"

#include "Trapezoid.h"

#include <algorithm>
#include <cmath>

namespace drovo {

double MotionPlanner::plan(std::vector<ProgramStep> &steps, const std::array<double, 4> &start) const {
    size_t written = 0;
    PlanningStream stream(
        m_limits,
        [&](const ProgramStep *planned, size_t count) {
            std::copy(planned, planned + count, steps.begin() + std::ptrdiff_t(written));
            written += count;
            return true;
        },
        8192, start);
    stream.add(steps.data(), steps.size());
    stream.finish();
    return stream.duration();
}

double MotionPlanner::duration(const std::vector<ProgramStep> &steps) {
    double total = 0;
    for (const ProgramStep &s : steps) {
        if (s.kind == StepKind::Move)
            total += Trapezoid(s.length, s.entrySpeed, s.cruiseSpeed, s.exitSpeed, s.acceleration).duration();
        else if (s.kind == StepKind::Dwell)
            total += s.feed;
    }
    return total;
}

namespace {

// True when sqrt(squared) >= limit for certain, so min(limit, sqrt(squared)) is the limit without
// taking the root: squared is then above limit² by more than any rounding of the comparison, and
// the correctly rounded root of a number above limit² is no less than limit. Speeds are far from
// overflow here. Everything else goes through the root as before.
bool atLeast(double squared, double limit) {
    return squared >= limit * limit * (1 + 1e-12);
}

} // namespace

PlanningStream::PlanningStream(MotionLimits limits, Output output, size_t window,
                               const std::array<double, 4> &start)
    : m_limits(limits)
    , m_output(std::move(output))
    , m_window(std::max<size_t>(window, 2))
    , m_threshold(m_window)
    , m_from(start) {
    m_steps.reserve(m_window + 64);
    m_junction.reserve(m_window + 64);
}

// Per move: its length, cruise limit and acceleration from its direction; the junction limit at
// its start from the turn it makes from the move before. Done a batch at a time in two sweeps,
// directions first, then junctions: a move's figures depend on the move before only through its
// end and its direction, never through a result still being computed, so the square roots and
// divisions of many moves are under way at once instead of one move waiting on the last.
bool PlanningStream::add(const ProgramStep *steps, size_t count) {
    if (m_failed)
        return false;
    const size_t first = m_steps.size();
    m_steps.insert(m_steps.end(), steps, steps + count);
    m_junction.resize(first + count);
    m_directions.resize(count);
    for (size_t i = 0; i < count; ++i) {
        const ProgramStep &s = steps[i];
        if (s.kind != StepKind::Move)
            continue;
        ProgramStep &out = m_steps[first + i];
        std::array<double, 4> &dir = m_directions[i];
        double len = 0;
        for (int a = 0; a < 4; ++a) {
            dir[a] = s.end[a] - m_from[a];
            len += dir[a] * dir[a];
        }
        len = std::sqrt(len);
        out.length = float(len);
        double vmax =
            s.rapid || s.feed <= 0 ? m_limits.maxVelocity : std::min(double(s.feed), m_limits.maxVelocity);
        double acc = m_limits.maxAcceleration;
        for (int a = 0; a < 4; ++a) {
            dir[a] = len > 0 ? dir[a] / len : 0;
            const double c = std::abs(dir[a]);
            // An axis limit divided by a share of at most 1 is no smaller than the limit itself:
            // where that is already above the path's limit the division cannot change it.
            if (c > 1e-12) {
                if (c > 1.0 || m_limits.axisVelocity[a] < vmax)
                    vmax = std::min(vmax, m_limits.axisVelocity[a] / c);
                if (c > 1.0 || m_limits.axisAcceleration[a] < acc)
                    acc = std::min(acc, m_limits.axisAcceleration[a] / c);
            }
        }
        out.cruiseSpeed = float(std::max(vmax, 1e-6));
        out.acceleration = float(std::max(acc, 1e-6));
        m_from = s.end;
    }
    for (size_t i = 0; i < count; ++i) {
        const ProgramStep &s = m_steps[first + i];
        double &junction = m_junction[first + i];
        junction = 0;
        if (s.kind != StepKind::Move) {
            m_previousIsMove = false;
            continue;
        }
        const std::array<double, 4> &dir = m_directions[i];
        if (m_previousIsMove) {
            // Junction deviation: the corner speed a circle of the deviation would allow.
            double cosTheta = 0;
            for (int a = 0; a < 4; ++a)
                cosTheta -= m_previousDir[a] * dir[a];
            cosTheta = std::clamp(cosTheta, -1.0, 1.0);
            double limit;
            if (cosTheta < -0.999999) {
                limit = 1e9; // straight on
            } else if (cosTheta > 0.999999) {
                limit = 0; // full reversal
            } else {
                const double sinHalf = std::sqrt((1 - cosTheta) / 2);
                limit = std::sqrt(s.acceleration * m_limits.junctionDeviation * sinHalf / (1 - sinHalf));
            }
            junction = std::min({limit, double(s.cruiseSpeed), m_previousCruise});
        }
        m_previousDir = dir;
        m_previousIsMove = true;
        m_previousCruise = s.cruiseSpeed;
    }
    return m_steps.size() < m_threshold || settle(false);
}

bool PlanningStream::finish() {
    return !m_failed && settle(true);
}

// Plans the window and hands on every step whose speeds nothing later can change. Without `last`
// the steps after the window are unknown: braking to rest at its end is assumed, and a step's
// entry is final only where its own junction limit binds under that assumption (a faster
// continuation can only raise the braking bound), where the next step is no move, or before such
// a step.
bool PlanningStream::settle(bool last) {
    const size_t n = m_steps.size();
    const auto isMove = [&](size_t i) { return i < n && m_steps[i].kind == StepKind::Move; };
    m_entry.assign(n + 1, 0.0);
    size_t final = last ? n : 0;
    bool found = last;
    // Backward pass: every move must be able to slow down to what follows.
    for (size_t k = n; k-- > 0;) {
        const ProgramStep &s = m_steps[k];
        if (!isMove(k)) {
            m_entry[k] = 0;
            if (!found) {
                final = k;
                found = true;
            }
            continue;
        }
        const bool nextIsMove = isMove(k + 1);
        const double next = nextIsMove ? m_entry[k + 1] : 0;
        const double squared = next * next + 2 * s.acceleration * s.length;
        const double junction = m_junction[k];
        bool binds = true;
        if (atLeast(squared, junction)) {
            m_entry[k] = junction;
        } else {
            const double braking = std::sqrt(squared);
            m_entry[k] = std::min(junction, braking);
            binds = junction <= braking;
        }
        if (!found && ((k + 1 < n && !nextIsMove) || binds)) {
            final = k;
            found = true;
        }
    }
    if (!found || final == 0) {
        // No step is final yet: look further ahead before handing anything on.
        m_threshold = std::max(m_threshold, n) * 2;
        return true;
    }
    if (m_hasCarriedEntry)
        m_entry[0] = m_carriedEntry;
    // Forward pass: and speed up no faster than the acceleration allows.
    for (size_t i = 0; i < final; ++i) {
        ProgramStep &s = m_steps[i];
        if (s.kind == StepKind::Move) {
            const bool nextIsMove = isMove(i + 1);
            const double next = nextIsMove ? m_entry[i + 1] : 0;
            const double squared = m_entry[i] * m_entry[i] + 2 * s.acceleration * s.length;
            const double exit = atLeast(squared, next) ? next : std::min(next, std::sqrt(squared));
            if (nextIsMove)
                m_entry[i + 1] = exit;
            s.entrySpeed = float(m_entry[i]);
            s.exitSpeed = float(exit);
        }
    }
    // Summed apart from the pass above, in the same order: no move's profile waits on the chain of
    // speeds.
    for (size_t i = 0; i < final; ++i) {
        const ProgramStep &s = m_steps[i];
        if (s.kind == StepKind::Move)
            m_duration +=
                Trapezoid(s.length, s.entrySpeed, s.cruiseSpeed, s.exitSpeed, s.acceleration).duration();
        else if (s.kind == StepKind::Dwell)
            m_duration += s.feed;
    }
    if (!m_output(m_steps.data(), final)) {
        m_failed = true;
        return false;
    }
    m_hasCarriedEntry = final < n;
    m_carriedEntry = final < n ? m_entry[final] : 0;
    m_steps.erase(m_steps.begin(), m_steps.begin() + std::ptrdiff_t(final));
    m_junction.erase(m_junction.begin(), m_junction.begin() + std::ptrdiff_t(final));
    m_threshold = std::max(m_window, m_steps.size() + m_window / 2);
    return true;
}

} // namespace drovo
