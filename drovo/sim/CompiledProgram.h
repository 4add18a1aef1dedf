#pragma once

#include "ArcCut.h"
#include "ProgramStep.h"

#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace drovo {

// What the compiler hands to the controller: the planned steps and a summary. It travels from
// the compiler process to the library as one binary file in the machine's own byte order, since
// both sides are built together: a header, then the steps, each stored as what changed since
// the step before (see ProgramEncoder). The header gives the number of steps and the length of
// their bytes; a file whose size or content disagrees with it is refused.
struct CompiledProgram {
    uint64_t stepCount = 0;
    std::vector<uint8_t> body; // the encoded steps; empty for a program written straight to a file
    int64_t lineCount = 0;
    int64_t moveCount = 0;
    double durationSeconds = 0;
    std::array<double, 4> minimum{};
    std::array<double, 4> maximum{};

    bool save(const std::string &path, std::string &error) const;
    static bool load(const std::string &path, CompiledProgram &program, std::string &error);

    // Every step at once: for tests and tools; a run reads them one by one (StepReader).
    std::vector<ProgramStep> decodedSteps() const;
};

// Stores planned steps tightly, each as what differs from the step before: a tag byte, the line
// only when it is not the same or the next one, the speeds only when they change, and the
// position of an arc's chord as its index on the arc, whose figures come once before its first
// chord. A million-line CAM job with arcs takes about a tenth of the bytes of whole 64-byte
// records, and the reader gets back every step to the bit.
class ProgramEncoder {
public:
    // The arcs the coming chord steps lie on, in order (as the interpreter hands them over).
    void addArcs(const std::vector<ArcCut> &arcs) { m_arcs.insert(m_arcs.end(), arcs.begin(), arcs.end()); }
    void add(const ProgramStep *steps, size_t count);

    std::vector<uint8_t> &bytes() { return m_out; }
    uint64_t stepCount() const { return m_steps; }
    uint64_t byteCount() const { return m_written + m_out.size(); }
    // The caller took `n` bytes from the front of bytes() away.
    void consumed(size_t n) {
        m_written += n;
        m_out.erase(m_out.begin(), m_out.begin() + std::ptrdiff_t(n));
    }

private:
    void encode(const ProgramStep &s);

    std::vector<uint8_t> m_out;
    uint64_t m_written = 0, m_steps = 0;
    std::deque<ArcCut> m_arcs;
    // What the reader will know when it reaches the next step.
    std::array<double, 4> m_position{};
    int32_t m_line = 0;
    bool m_previousIsMove = false;
    float m_exit = 0, m_cruise = 0, m_acceleration = 0, m_feed = 0;
    ArcCut m_arc;
    int32_t m_arcLine = -1;
    bool m_arcUsable = false;
    uint32_t m_chord = 0;
};

// Reads the steps of a program back one after the other. A body that does not hold what its
// header says is found by check() before any run starts.
class StepReader {
public:
    StepReader(const uint8_t *data, size_t size)
        : m_p(data)
        , m_end(data + size) {}
    explicit StepReader(const CompiledProgram &program)
        : StepReader(program.body.data(), program.body.size()) {}

    // False at the end of the body, or where it is damaged (then damaged() says so).
    bool next(ProgramStep &step) { return decode(step, true); }
    bool damaged() const { return m_damaged; }

    // Walks the whole body: every tag valid, every field inside it, exactly `stepCount` steps
    // and nothing after them. Arc points are not computed.
    static bool check(const CompiledProgram &program, std::string &why);

private:
    bool decode(ProgramStep &step, bool withPoints);
    template <typename T> bool read(T &value);

    const uint8_t *m_p;
    const uint8_t *m_end;
    bool m_damaged = false;
    std::array<double, 4> m_position{};
    int32_t m_line = 0;
    bool m_previousIsMove = false;
    float m_exit = 0, m_cruise = 0, m_acceleration = 0, m_feed = 0;
    ArcCut m_arc;
    bool m_hasArc = false;
    uint32_t m_chord = 0;
};

// Writes a program file as its steps come: a blank header first, the encoded steps as they are
// made, the real header last, so a file cut short by a crash never carries a valid one.
class ProgramFileWriter {
public:
    ProgramFileWriter() = default;
    ~ProgramFileWriter();
    ProgramFileWriter(const ProgramFileWriter &) = delete;
    ProgramFileWriter &operator=(const ProgramFileWriter &) = delete;

    bool open(const std::string &path, std::string &error);
    bool write(const uint8_t *data, size_t size, std::string &error);
    // `summary` gives everything but the body; `bodyBytes` is what write() was given in all.
    bool finish(const CompiledProgram &summary, uint64_t bodyBytes, std::string &error);

private:
    std::string m_path;
    int m_fd = -1;
};

} // namespace drovo
