#pragma once

#include "CompiledProgram.h"
#include "GCodeInterpreter.h"
#include "MotionPlanner.h"

#include <string>
#include <string_view>

namespace drovo {

// Interprets and plans a whole G-code text: the work of the drovogcodecompiler program, kept
// in the library too so it can be measured and tested without a process in between.
class GCodeCompiler {
public:
    explicit GCodeCompiler(MotionLimits limits)
        : m_limits(limits) {}

    bool compile(std::string_view text, CompiledProgram &program,
                 const GCodeInterpreter::ProgressFn &progress = {});

    const std::string &error() const { return m_error; }
    int64_t errorLine() const { return m_errorLine; }

private:
    MotionLimits m_limits;
    std::string m_error;
    int64_t m_errorLine = 0;
};

} // namespace drovo
