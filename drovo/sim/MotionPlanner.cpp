#include "MotionPlanner.h"

#include "Trapezoid.h"

#include <algorithm>
#include <cmath>

namespace drovo {

double MotionPlanner::plan(std::vector<ProgramStep> &steps, const std::array<double, 4> &start) const {
    const size_t n = steps.size();
    // Per move: unit direction, cruise limit, acceleration; the junction limit at its start.
    std::vector<double> junction(n + 1, 0.0);
    std::array<double, 4> previousDir{};
    bool previousIsMove = false;
    std::array<double, 4> from = start;
    for (size_t i = 0; i < n; ++i) {
        ProgramStep &s = steps[i];
        if (s.kind != StepKind::Move) {
            previousIsMove = false;
            junction[i] = 0;
            continue;
        }
        std::array<double, 4> dir{};
        double len = 0;
        for (int a = 0; a < 4; ++a) {
            dir[a] = s.end[a] - from[a];
            len += dir[a] * dir[a];
        }
        len = std::sqrt(len);
        s.length = float(len);
        double vmax =
            s.rapid || s.feed <= 0 ? m_limits.maxVelocity : std::min(double(s.feed), m_limits.maxVelocity);
        double acc = m_limits.maxAcceleration;
        for (int a = 0; a < 4; ++a) {
            dir[a] = len > 0 ? dir[a] / len : 0;
            const double c = std::abs(dir[a]);
            if (c > 1e-12) {
                vmax = std::min(vmax, m_limits.axisVelocity[a] / c);
                acc = std::min(acc, m_limits.axisAcceleration[a] / c);
            }
        }
        s.cruiseSpeed = float(std::max(vmax, 1e-6));
        s.acceleration = float(std::max(acc, 1e-6));
        if (previousIsMove) {
            // Junction deviation: the corner speed a circle of the deviation would allow.
            double cosTheta = 0;
            for (int a = 0; a < 4; ++a)
                cosTheta -= previousDir[a] * dir[a];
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
            junction[i] = std::min({limit, double(s.cruiseSpeed), double(steps[i - 1].cruiseSpeed)});
        } else {
            junction[i] = 0;
        }
        previousDir = dir;
        previousIsMove = true;
        from = s.end;
    }
    junction[n] = 0;

    // Backward pass: every move must be able to slow down to what follows.
    std::vector<double> entry(n + 1, 0.0);
    entry[n] = 0;
    for (size_t k = n; k-- > 0;) {
        const ProgramStep &s = steps[k];
        if (s.kind != StepKind::Move) {
            entry[k] = 0;
            continue;
        }
        const double next = (k + 1 < n && steps[k + 1].kind == StepKind::Move) ? entry[k + 1] : 0;
        entry[k] = std::min(junction[k], std::sqrt(next * next + 2 * s.acceleration * s.length));
    }
    // Forward pass: and speed up no faster than the acceleration allows.
    for (size_t i = 0; i < n; ++i) {
        ProgramStep &s = steps[i];
        if (s.kind != StepKind::Move)
            continue;
        const double next = (i + 1 < n && steps[i + 1].kind == StepKind::Move) ? entry[i + 1] : 0;
        const double exit = std::min(next, std::sqrt(entry[i] * entry[i] + 2 * s.acceleration * s.length));
        if (i + 1 < n && steps[i + 1].kind == StepKind::Move)
            entry[i + 1] = exit;
        s.entrySpeed = float(entry[i]);
        s.exitSpeed = float(exit);
    }
    return duration(steps);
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

} // namespace drovo
