#include "GCodeCompiler.h"

#include <algorithm>

namespace drovo {

bool GCodeCompiler::compile(std::string_view text, CompiledProgram &program,
                            const GCodeInterpreter::ProgressFn &progress) {
    program = CompiledProgram{};
    GCodeInterpreter interpreter;
    program.steps.reserve(text.size() / 24);
    if (!interpreter.run(text, program.steps, progress)) {
        m_error = interpreter.error();
        m_errorLine = interpreter.errorLine();
        program.lineCount = interpreter.lineCount();
        return false;
    }
    program.lineCount = interpreter.lineCount();
    program.durationSeconds = MotionPlanner(m_limits).plan(program.steps);
    program.minimum.fill(0);
    program.maximum.fill(0);
    for (const ProgramStep &s : program.steps) {
        if (s.kind != StepKind::Move)
            continue;
        ++program.moveCount;
        for (int a = 0; a < 4; ++a) {
            program.minimum[a] = std::min(program.minimum[a], s.end[a]);
            program.maximum[a] = std::max(program.maximum[a], s.end[a]);
        }
    }
    return true;
}

} // namespace drovo
