// The controller's compiler on any bytes: interpret, plan and sum up. A refusal names a line; no
// input may crash it, hang it or give a program with a non-finite duration or extent.

#include "GCodeCompiler.h"

#include <cmath>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size) {
    drovo::GCodeCompiler compiler{drovo::MotionLimits{}};
    drovo::CompiledProgram program;
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    if (!compiler.compile(text, program))
        return 0;
    // What the library stores and shows must be numbers.
    if (!std::isfinite(program.durationSeconds))
        std::abort();
    for (int a = 0; a < 4; ++a)
        if (!std::isfinite(program.minimum[a]) || !std::isfinite(program.maximum[a]))
            std::abort();
    return 0;
}
