#pragma once

#include "CompiledProgram.h"
#include "Trapezoid.h"

#include <array>
#include <functional>
#include <memory>

namespace drovo {

// One run of a compiled program, in time. Planned time advances at a rate: the feed-rate
// override, ramped down to rest by a pause and up again by a continue, so a paused run slows
// along its own path and resumes exactly where it stood. M6 and M0 stop it until the operator
// continues. Positions are the program's own coordinates; the caller adds the origin.
class StreamRun {
public:
    using Axes = std::array<double, 4>;
    struct Hooks {
        std::function<void(bool on)> routerOutput;
        std::function<void(const ProgramStep &)> operatorWait; // M6 or M0 reached
    };

    StreamRun(std::shared_ptr<const CompiledProgram> program, const Axes &start, double rate, Hooks hooks);

    void advance(double seconds);

    void pause(double rampSeconds);
    void resume(double rampSeconds, double rate);            // from a pause; nothing while waiting
    void continueAfterWait(double rampSeconds, double rate); // from M6/M0
    void setRate(double rate);                               // the override changed

    const Axes &position() const { return m_position; }
    bool isFinished() const { return m_index >= m_program->stepCount; }
    bool isWaiting() const { return m_waiting; }
    bool isPaused() const { return m_paused; }
    // Moving, or still coasting to rest within a pause ramp; a dwell counts as running.
    bool isMoving() const { return !isFinished() && !m_waiting && (m_rate > 0 || m_targetRate > 0); }
    int line() const { return m_line; }
    size_t stepIndex() const { return m_index; }

private:
    void consume(double dtau);
    void enterStep(const ProgramStep &step);

    std::shared_ptr<const CompiledProgram> m_program;
    StepReader m_reader;
    ProgramStep m_step; // the step at m_index, once entered
    Hooks m_hooks;
    Axes m_position{};
    size_t m_index = 0;
    bool m_entered = false;
    Axes m_from{}, m_unit{};
    Trapezoid m_profile;
    double m_stepDuration = 0, m_tau = 0;
    double m_rate = 1, m_targetRate = 1, m_rampRate = 0;
    bool m_paused = false, m_waiting = false;
    int m_line = 0;
};

} // namespace drovo
