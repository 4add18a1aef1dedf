#pragma once

#include "CompiledProgram.h"
#include "GCodeInterpreter.h"
#include "MotionPlanner.h"

#include <string>
#include <string_view>

namespace drovo {

// Interprets and plans a whole G-code text: the work of the drovogcodecompiler program, kept
// in the library too so it can be measured and tested without a process in between. The steps
// flow through in batches (interpreter, planner, encoder), so a program of any length needs the
// memory of a window of steps, plus its encoded form where that is kept in memory.
class GCodeCompiler {
public:
    explicit GCodeCompiler(MotionLimits limits)
        : m_limits(limits) {}

    // The program, its steps included, in memory.
    bool compile(std::string_view text, CompiledProgram &program,
                 const GCodeInterpreter::ProgressFn &progress = {});
    // The program written to the file at `path` as it is made; `summary` gets all but the steps.
    // On failure the file may hold a part of the program, never a valid header.
    bool compile(std::string_view text, const std::string &path, CompiledProgram &summary,
                 const GCodeInterpreter::ProgressFn &progress = {});

    // Only the summary: the steps are planned and counted but kept nowhere.
    bool summarize(std::string_view text, CompiledProgram &summary,
                   const GCodeInterpreter::ProgressFn &progress = {});

    // Where the machine's zero lies in the program's coordinates (mm), for G53, G28 and G30.
    void setMachineZero(const std::array<double, 4> &zero) { m_machineZero = zero; }

    const std::string &error() const { return m_error; }
    int64_t errorLine() const { return m_errorLine; }

private:
    bool run(std::string_view text, CompiledProgram &program, ProgramFileWriter *file, bool keepSteps,
             const GCodeInterpreter::ProgressFn &progress);

    MotionLimits m_limits;
    std::array<double, 4> m_machineZero{};
    std::string m_error;
    int64_t m_errorLine = 0;
};

} // namespace drovo
