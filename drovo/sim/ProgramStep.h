#pragma once

#include <array>
#include <cstdint>

namespace drovo {

enum class StepKind : uint8_t {
    Move,       // straight motion to `end` (arcs arrive here already cut into chords)
    Dwell,      // stand still for `param` seconds
    Output,     // router output: param 1 on, 0 off
    ToolChange, // wait for the operator; param = tool number
    Pause,      // program stop (M0/M1): wait for continue
};

// One step of a program as the compiler works on it. The interpreter fills the geometry; the
// planner the speeds. Positions are millimetres (A: degrees) relative to the program's origin,
// in double so a run ends exactly where the program says; speeds in single precision, far finer
// than any machine's speed control. The program file stores these far more tightly (see
// CompiledProgram); this is the working form, a batch of them at a time.
struct ProgramStep {
    StepKind kind = StepKind::Move;
    uint8_t rapid = 0;
    // Arc chords: the index of the point on its line's arc (ArcCut::point), 0 for any other step.
    // The program file stores such a step by this index alone.
    uint16_t chord = 0;
    int32_t line = 0; // 1-based source line
    std::array<double, 4> end{};
    float feed = 0;   // requested speed, mm/s (moves); seconds (dwell); output/tool value
    float length = 0; // path length of a move
    float entrySpeed = 0, cruiseSpeed = 0, exitSpeed = 0, acceleration = 0;
};
static_assert(sizeof(ProgramStep) == 64, "a working batch of steps stays within the caches");

} // namespace drovo
