/*
 * Runs a compiled program in time by turning wall seconds into planned time at the current rate
 * and spending that planned time step by step. Each step is read into m_step and entered once. A
 * move gets a trapezoid from the actual position and a dwell gets a duration, while outputs, tool
 * changes and pauses call hooks. The pause and continue methods only set the rate and its ramp,
 * which advance applies.
 */
#include "StreamRun.h"

#include <algorithm>
#include <cmath>

namespace drovo {

StreamRun::StreamRun(std::shared_ptr<const CompiledProgram> program, const Axes &start, double rate,
                     Hooks hooks)
    : m_program(std::move(program))
    , m_reader(*m_program)
    , m_hooks(std::move(hooks))
    , m_position(start)
    , m_rate(rate)
    , m_targetRate(rate) {}

void StreamRun::advance(double seconds) {
    // Stops early when the run finishes or a step starts waiting, leaving the rest of the seconds
    // unused.
    while (seconds > 1e-12 && !isFinished() && !m_waiting) {
        double dt = seconds;
        double dtau;
        if (m_rampRate > 0 && m_rate != m_targetRate) {
            // The rate changes linearly, so planned time grows by the mean rate over the step.
            const double toTarget = std::abs(m_targetRate - m_rate) / m_rampRate;
            dt = std::min(dt, toTarget);
            const double next =
                dt >= toTarget ? m_targetRate : m_rate + (m_targetRate > m_rate ? 1 : -1) * m_rampRate * dt;
            dtau = (m_rate + next) / 2 * dt;
            m_rate = next;
        } else {
            m_rate = m_targetRate;
            dtau = m_rate * dt;
        }
        seconds -= dt;
        consume(dtau);
        if (m_rate <= 0 && m_targetRate <= 0)
            break;
    }
}

void StreamRun::enterStep(const ProgramStep &step) {
    m_entered = true;
    m_tau = 0;
    m_line = step.line;
    m_stepDuration = 0;
    switch (step.kind) {
    case StepKind::Move: {
        // From where the machine really is: the first move may start away from the program's start.
        double length = 0;
        for (int i = 0; i < 4; ++i) {
            m_from[i] = m_position[i];
            m_unit[i] = step.end[i] - m_from[i];
            length += m_unit[i] * m_unit[i];
        }
        length = std::sqrt(length);
        for (int i = 0; i < 4; ++i)
            m_unit[i] = length > 0 ? m_unit[i] / length : 0;
        m_profile = Trapezoid(length, step.entrySpeed, step.cruiseSpeed, step.exitSpeed, step.acceleration);
        m_stepDuration = m_profile.duration();
        break;
    }
    case StepKind::Dwell:
        m_stepDuration = step.feed;
        break;
    case StepKind::Output:
        if (m_hooks.routerOutput)
            m_hooks.routerOutput(step.feed != 0);
        break;
    case StepKind::ToolChange:
    case StepKind::Pause:
        m_waiting = true;
        m_rate = 0;
        if (m_hooks.operatorWait)
            m_hooks.operatorWait(step);
        break;
    }
}

void StreamRun::consume(double dtau) {
    while (m_index < m_program->stepCount) {
        const ProgramStep &step = m_step;
        if (!m_entered) {
            // The program was checked when it was read; a step that still cannot be read ends it.
            if (!m_reader.next(m_step)) {
                m_index = m_program->stepCount;
                return;
            }
            enterStep(step);
            // A waiting step counts as consumed at once, so continueAfterWait goes on with the
            // following step.
            if (m_waiting) {
                m_entered = false;
                ++m_index;
                return;
            }
        }
        const double remaining = m_stepDuration - m_tau;
        // A step of zero duration, such as an output, finishes in the same call even when dtau is
        // 0.
        if (dtau < remaining) {
            m_tau += dtau;
            if (step.kind == StepKind::Move) {
                const double s = m_profile.distanceAt(m_tau);
                for (int i = 0; i < 4; ++i)
                    m_position[i] = m_from[i] + m_unit[i] * s;
            }
            return;
        }
        dtau -= remaining;
        if (step.kind == StepKind::Move)
            m_position = step.end;
        m_entered = false;
        ++m_index;
    }
}

void StreamRun::pause(double rampSeconds) {
    if (m_paused || m_waiting)
        return;
    m_paused = true;
    m_targetRate = 0;
    // Chosen so the current rate reaches zero in rampSeconds: rate 1.5 over 0.5 s gives 3 per
    // second. With no ramp the run stops at once.
    m_rampRate = rampSeconds > 0 ? m_rate / rampSeconds : 0;
    if (m_rampRate <= 0)
        m_rate = 0;
}

void StreamRun::resume(double rampSeconds, double rate) {
    if (!m_paused || m_waiting)
        return;
    m_paused = false;
    m_targetRate = rate;
    // The ramp starts from whatever rate the pause left, so resuming during the slowdown speeds up
    // from there.
    m_rampRate = rampSeconds > 0 ? rate / rampSeconds : 0;
    if (m_rampRate <= 0)
        m_rate = rate;
}

void StreamRun::continueAfterWait(double rampSeconds, double rate) {
    if (!m_waiting)
        return;
    m_waiting = false;
    m_paused = false;
    m_rate = 0;
    m_targetRate = rate;
    m_rampRate = rampSeconds > 0 ? rate / rampSeconds : 0;
    if (m_rampRate <= 0)
        m_rate = rate;
}

void StreamRun::setRate(double rate) {
    // Ignored during a pause or a wait so it cannot override the ramp to rest; otherwise the rate
    // jumps with no ramp.
    if (m_paused || m_waiting)
        return;
    m_rate = m_targetRate = rate;
    m_rampRate = 0;
}

} // namespace drovo
