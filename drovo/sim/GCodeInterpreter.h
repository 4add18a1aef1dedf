#pragma once

#include "ArcCut.h"
#include "ProgramStep.h"
#include "rs274/Interpreter.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace drovo {

// Where the interpreter hands its steps, a batch at a time, in program order. The arcs of a
// batch are the arcs its chord steps (ProgramStep::chord > 0) lie on, in the same order: each arc
// once, with the first of its chord steps; a line holds at most one arc.
class StepSink {
public:
    virtual ~StepSink() = default;
    // Takes what it needs; the interpreter empties both afterwards. False ends the run.
    virtual bool take(std::vector<ProgramStep> &steps, std::vector<ArcCut> &arcs) = 0;
};

// Reads G-code text and produces the machine's steps. The words of each line are read here
// (comments, "%" lines, N words); what they do is the RS274 interpreter's strict reading, the
// same the program's picture uses. Arcs are cut into chords within a fixed tolerance so the
// executor and the planner only ever see straight moves. Codes that would change the path in
// ways the machine cannot honour are refused with their line.
class GCodeInterpreter {
public:
    using ProgressFn = std::function<void(int64_t line)>;

    // Returns false on the first error; error() and errorLine() then say what and where.
    bool run(std::string_view text, std::vector<ProgramStep> &steps, const ProgressFn &progress = {});
    // The same, the steps handed to `sink` as they are made: a program of any length in the
    // memory of one batch. A sink that refuses ends the run with errorLine() 0.
    bool run(std::string_view text, StepSink &sink, const ProgressFn &progress = {});

    // Where the machine's zero lies in the program's coordinates (mm): G53, G28 and G30 move in
    // the machine's frame. The program's zero when not told.
    void setMachineZero(const std::array<double, 4> &zero) { m_rs.setMachineZero(zero); }

    const std::string &error() const { return m_error; }
    int64_t errorLine() const { return m_errorLine; }
    int64_t lineCount() const { return m_lineCount; }

    // Each line of `text` as run() reads it: split at LF, CR LF or a lone CR, without a leading
    // byte-order mark. Lets the split be set beside another reader's.
    static void forEachLine(std::string_view text, const std::function<void(std::string_view)> &line);

    static constexpr double kChordTolerance = rs274::Interpreter::ChordToleranceMm;
    static constexpr int64_t kProgressInterval = 65536;
    static constexpr size_t kBatchSteps = 4096;
    static constexpr int kMaxChords = 20000; // an arc's chord index fits ProgramStep::chord

private:
    bool parseLine(const char *p, const char *end, rs274::Words &w);
    bool executeLine(const rs274::Words &w);
    void addArc(const rs274::Move &move);
    bool addMove(const std::array<double, 4> &target, bool rapid, uint16_t chord = 0);
    bool handOver(StepSink &sink);
    bool fail(std::string message);

    std::vector<ProgramStep> m_steps; // the batch not yet handed over
    std::vector<ArcCut> m_arcs;

    rs274::Interpreter m_rs{rs274::Interpreter::Mode::Strict};
    // Where the last step ended: a move too short to travel makes no step.
    std::array<double, 4> m_position{};

    int64_t m_line = 0;
    int64_t m_lineCount = 0;
    int64_t m_errorLine = 0;
    std::string m_error;
};

} // namespace drovo
