#pragma once

#include "ProgramStep.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace drovo {

// What the compiler hands to the controller: the planned steps and a summary. It travels from
// the compiler process to the library as one binary file in the machine's own byte order, since
// both sides are built together.
struct CompiledProgram {
    std::vector<ProgramStep> steps;
    int64_t lineCount = 0;
    int64_t moveCount = 0;
    double durationSeconds = 0;
    std::array<double, 4> minimum{};
    std::array<double, 4> maximum{};

    bool save(const std::string &path, std::string &error) const;
    static bool load(const std::string &path, CompiledProgram &program, std::string &error);
};

} // namespace drovo
