#pragma once

// Where a run stands, from the Run click to the end. The status bar, the enables, the command
// stack and the diagnostics ask the phase instead of piecing it together from flags.

#include <ostream>

enum class RunPhase {
    Idle,       // no run: loads, moves and the set-up tools may start
    Preparing,  // zero, touch plate, the job handed to the controller, the start question
    Streaming,  // the controller runs the job
    Pausing,    // the operator paused, or a tool change came: the motion is brought to rest
    Paused,     // at rest, waiting for Continue
    ToolChange, // at rest on a tool change, waiting for Continue
    Ending,     // the job reached its end: the clock, the journal and the move back
};

// The controller has been told to run the job, and the run has not ended yet: a soft stop is a
// pause, and Pause may be pressed.
constexpr bool jobStreamStarted(RunPhase phase) {
    return phase == RunPhase::Streaming || phase == RunPhase::Pausing || phase == RunPhase::Paused ||
           phase == RunPhase::ToolChange;
}

// A run holds the machine: from the Run click until the job has reached its end or was stopped.
// Once the job has reached its end the program treats the machine as free again, while the run
// still tidies up (the move back runs as its own motion).
constexpr bool runUnderWay(RunPhase phase) {
    return phase != RunPhase::Idle && phase != RunPhase::Ending;
}

constexpr const char *runPhaseName(RunPhase phase) {
    switch (phase) {
    case RunPhase::Idle:
        return "Idle";
    case RunPhase::Preparing:
        return "Preparing";
    case RunPhase::Streaming:
        return "Streaming";
    case RunPhase::Pausing:
        return "Pausing";
    case RunPhase::Paused:
        return "Paused";
    case RunPhase::ToolChange:
        return "ToolChange";
    case RunPhase::Ending:
        return "Ending";
    }
    return "?";
}

inline std::ostream &operator<<(std::ostream &out, RunPhase phase) {
    return out << runPhaseName(phase);
}
