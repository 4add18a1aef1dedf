/*
 * Turns planned steps into a compact byte stream and back, and carries that stream through a file
 * with a fixed header. ProgramEncoder and StepReader each keep the same running state: position,
 * line, last speeds, whether the step before was a move, the current arc and chord index. So each
 * step stores only what differs from that state, and steps must be read in the order they were
 * encoded. A file gets a blank header, then the body, then the real header written at offset 0.
 * load accepts only a regular file whose magic matches and whose body length matches the file
 * size, and it walks the whole body with StepReader::check before the summary is taken.
 */
#include "CompiledProgram.h"

#include "GCodeInterpreter.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace drovo {

namespace {

// Compared byte for byte with the first eight bytes of a loaded header; the blank header that
// open() writes holds zeros there, so an unfinished file never matches.
constexpr char kMagic[8] = {'D', 'R', 'V', 'P', 'R', 'O', 'G', '4'};

// Written and read as raw memory, so its layout, padding included, is whatever this build gives,
// and both sides must come from the same build.
struct Header {
    char magic[8];
    uint64_t stepCount;
    uint64_t bodyBytes;
    int64_t lineCount;
    int64_t moveCount;
    double durationSeconds;
    double minimum[4];
    double maximum[4];
};

// The tag byte of a step: its kind, how its line is given, and which fields follow.
constexpr uint8_t kKindMask = 0x07;
// The kind takes bits 0 to 2 and the line mode bits 3 and 4; the reader refuses mode 3 and any
// kind above Pause.
constexpr int kLineShift = 3;    // 0 the line before, 1 the next line, 2 a line number follows
constexpr uint8_t kChord = 0x20; // the position is the next point of the arc
constexpr uint8_t kExit = 0x40;  // an exit speed follows, else the move before's
// Move-only, like kChord and kExit: the reader calls a non-move tag that carries any of the three
// damaged.
constexpr uint8_t kMoreA = 0x80; // a first extension byte follows (moves only)
// The first extension byte.
constexpr uint8_t kAxesMask = 0x0F; // X Y Z A that follow, the others stay where they were
// Each set bit means a float follows, in the order cruise, acceleration, feed, after the axes and
// the exit speed; a clear bit keeps the value of the move before.
constexpr uint8_t kCruise = 0x10;
constexpr uint8_t kAcceleration = 0x20;
constexpr uint8_t kFeed = 0x40;
constexpr uint8_t kMoreB = 0x80;
// The second extension byte.
constexpr uint8_t kRapid = 0x01;
constexpr uint8_t kEntry = 0x02;      // an entry speed follows, else the exit of a move just before, or 0
constexpr uint8_t kArc = 0x04;        // an arc's figures follow; its chords count from 1 again
constexpr uint8_t kChordIndex = 0x08; // the chord's index follows, else one after the last
// Any other bit in the second extension byte makes the reader call the step damaged.
constexpr uint8_t kKnownB = 0x0F;

// Compares bit patterns, so 0.0 and -0.0 count as different and a NaN equals itself; that is what
// lets the reader rebuild each stored value to the bit.
bool same(double a, double b) {
    return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b);
}
bool same(float a, float b) {
    return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b);
}

// Copies the value in the machine's byte order with no alignment needed and advances p; the
// caller's buffer must have room.
template <typename T> void put(uint8_t *&p, T value) {
    std::memcpy(p, &value, sizeof value);
    p += sizeof value;
}

// Retries on EINTR and goes on after short writes; a return of 0 is taken as failure so the loop
// cannot spin, and errno is left for the caller's message.
bool writeAll(int fd, const uint8_t *data, size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

} // namespace

// ---- Encoding ------------------------------------------------------------------------------------

void ProgramEncoder::add(const ProgramStep *steps, size_t count) {
    // Steps must come in program order, since each is coded against the one before.
    for (size_t i = 0; i < count; ++i)
        encode(steps[i]);
}

void ProgramEncoder::encode(const ProgramStep &s) {
    // Large enough for the biggest step: three tag bytes, a line number, an arc's figures, four
    // axes and five speeds.
    uint8_t buffer[160];
    // Fields are written from buffer + 3; the tag and up to two extension bytes are later placed
    // backwards in front of them, giving tag, extensions, fields, the order the reader expects.
    uint8_t *p = buffer + 3; // room for the tag and both extension bytes in front
    uint8_t tag = uint8_t(s.kind);
    const int64_t line = s.line;
    const int lineMode = line == m_line ? 0 : line == int64_t(m_line) + 1 ? 1 : 2;
    tag = uint8_t(tag | (lineMode << kLineShift));
    if (lineMode == 2)
        put(p, s.line);
    ++m_steps;
    m_line = s.line;

    // A step that is not a move stores only its line and feed, and the next move's default entry
    // speed becomes 0.
    if (s.kind != StepKind::Move) {
        put(p, s.feed);
        m_previousIsMove = false;
        // A single tag byte, placed right in front of the fields at buffer + 3.
        buffer[2] = tag;
        m_out.insert(m_out.end(), buffer + 2, p);
        return;
    }

    uint8_t a = 0, b = 0;
    bool chord = false;
    // A positive chord marks the step as a chord of an arc.
    if (s.chord > 0) {
        // A new arc is taken from the queue only when the line changes, so consecutive chords on
        // one line share one arc.
        if (s.line != m_arcLine) {
            // The first chord of the line's arc: its figures go first. An arc that does not start
            // where the reader stands is never used; its chords are stored as points.
            m_arcLine = s.line;
            m_arcUsable = false;
            if (!m_arcs.empty()) {
                m_arc = m_arcs.front();
                m_arcs.pop_front();
                // Usable only with a count of 2 to kMaxChords and a start equal bit for bit to the
                // reader's position, since the reader sets the arc's start from its own position
                // and computes each point from it.
                m_arcUsable = m_arc.count >= 2 && m_arc.count <= uint32_t(GCodeInterpreter::kMaxChords) &&
                              std::equal(m_arc.start.begin(), m_arc.start.end(), m_position.begin(),
                                         [](double x, double y) { return same(x, y); });
                if (m_arcUsable) {
                    b |= kArc;
                    // Packs u, v and n two bits each into bits 0-1, 2-3 and 4-5; u=0, v=1, n=2
                    // gives 0x24.
                    put(p, uint8_t(m_arc.u | (m_arc.v << 2) | (m_arc.n << 4)));
                    put(p, m_arc.count);
                    // Only the target's n and fourth coordinates are stored; the reader fills the
                    // other target coordinates from its own position.
                    for (double v : {m_arc.cu, m_arc.cv, m_arc.r0, m_arc.r1, m_arc.a0, m_arc.sweep,
                                     m_arc.target[m_arc.n], m_arc.target[3]})
                        put(p, v);
                    // Reset so chord 1 of the new arc needs no stored index.
                    m_chord = 0;
                }
            }
        }
        // The chord at index count is the target itself and is stored with its coordinates, as is
        // every chord of an arc that is not usable.
        if (m_arcUsable && s.chord < m_arc.count) {
            chord = true;
            tag |= kChord;
            // After chord 3, chord 4 stores nothing more; chord 6 sets kChordIndex and stores 6.
            if (s.chord != m_chord + 1) {
                b |= kChordIndex;
                put(p, s.chord);
            }
            m_chord = s.chord;
        }
    }
    // Axes are compared with the reader's position and only the differing ones are stored, bit i
    // for axis i; a move changing only X and Z sets a to 0x05.
    if (!chord)
        for (int i = 0; i < 4; ++i)
            if (!same(s.end[i], m_position[i])) {
                a |= uint8_t(1 << i);
                put(p, s.end[i]);
            }
    // Compared with the last move's exit, which survives non-move steps in between; cruise,
    // acceleration and feed work the same way.
    if (!same(s.exitSpeed, m_exit)) {
        tag |= kExit;
        put(p, s.exitSpeed);
    }
    if (!same(s.cruiseSpeed, m_cruise)) {
        a |= kCruise;
        put(p, s.cruiseSpeed);
    }
    if (!same(s.acceleration, m_acceleration)) {
        a |= kAcceleration;
        put(p, s.acceleration);
    }
    if (!same(s.feed, m_feed)) {
        a |= kFeed;
        put(p, s.feed);
    }
    if (s.rapid)
        b |= kRapid;
    // The default entry is the exit of the step just before only when that step was a move;
    // otherwise it is 0.
    if (!same(s.entrySpeed, m_previousIsMove ? m_exit : 0.0f)) {
        b |= kEntry;
        put(p, s.entrySpeed);
    }
    m_position = s.end;
    m_exit = s.exitSpeed;
    m_cruise = s.cruiseSpeed;
    m_acceleration = s.acceleration;
    m_feed = s.feed;
    m_previousIsMove = true;

    // The tag and extension bytes go just in front of the fields.
    uint8_t *first = buffer + 3;
    // b is handled first because its presence sets kMoreB in a, which then forces a to be written
    // too.
    if (b) {
        *--first = b;
        a |= kMoreB;
    }
    if (a) {
        *--first = a;
        tag |= kMoreA;
    }
    *--first = tag;
    m_out.insert(m_out.end(), first, p);
}

// ---- Decoding ------------------------------------------------------------------------------------

template <typename T> bool StepReader::read(T &value) {
    // A short read marks the body damaged and leaves value as it was; each caller then returns
    // false.
    if (size_t(m_end - m_p) < sizeof value) {
        m_damaged = true;
        return false;
    }
    std::memcpy(&value, m_p, sizeof value);
    m_p += sizeof value;
    return true;
}

bool StepReader::decode(ProgramStep &step, bool withPoints) {
    // Once damaged, the reader stays stopped; reaching the end without damage is a clean end.
    if (m_damaged || m_p == m_end)
        return false;
    const uint8_t tag = *m_p++;
    const auto damaged = [&] {
        m_damaged = true;
        return false;
    };
    const int kind = tag & kKindMask;
    const int lineMode = (tag >> kLineShift) & 3;
    if (kind > int(StepKind::Pause) || lineMode == 3)
        return damaged();
    // Reset so fields not set below, such as chord and length, come out zero.
    step = ProgramStep{};
    step.kind = StepKind(kind);
    // The extension bytes come right after the tag, before any field.
    const bool move = step.kind == StepKind::Move;
    uint8_t a = 0, b = 0;
    if (!move && (tag & (kChord | kExit | kMoreA)))
        return damaged();
    // Extension bytes come before the line number, matching the encoder's tag, a, b, fields.
    if ((tag & kMoreA) && !read(a))
        return false;
    if ((a & kMoreB) && !read(b))
        return false;
    if (lineMode == 2) {
        if (!read(m_line))
            return false;
    } else if (lineMode == 1) {
        // Wraps through uint32 so the next line after the largest int32 does not overflow.
        m_line = int32_t(uint32_t(m_line) + 1);
    }
    step.line = m_line;

    if (!move) {
        // The feed must be finite; the position carries over unchanged, so end repeats where the
        // machine stands.
        if (!read(step.feed) || !std::isfinite(step.feed))
            return damaged();
        step.end = m_position;
        m_previousIsMove = false;
        return true;
    }

    // Taken before this step overwrites m_exit, since the default entry is the exit of the move
    // before.
    const float previousExit = m_previousIsMove ? m_exit : 0.0f;
    const bool chord = tag & kChord;
    // Refuses unknown bits in b, a chord that also lists axes, and arc or index bits on a step
    // that is not a chord.
    if ((b & ~kKnownB) || (chord && (a & kAxesMask)) || (!chord && (b & (kArc | kChordIndex))))
        return damaged();
    if (b & kArc) {
        uint8_t plane = 0;
        double figures[8];
        if (!read(plane) || !read(m_arc.count))
            return false;
        for (double &v : figures)
            if (!read(v) || !std::isfinite(v))
                return damaged();
        m_arc.u = plane & 3;
        m_arc.v = (plane >> 2) & 3;
        m_arc.n = (plane >> 4) & 3;
        // The plane must name three different axes among 0 to 2 with its top two bits clear, and
        // the count must lie in the bounds the encoder used.
        if ((plane >> 6) || m_arc.u > 2 || m_arc.v > 2 || m_arc.n > 2 || m_arc.u == m_arc.v ||
            m_arc.u == m_arc.n || m_arc.v == m_arc.n || m_arc.count < 2 ||
            m_arc.count > uint32_t(GCodeInterpreter::kMaxChords))
            return damaged();
        m_arc.cu = figures[0];
        m_arc.cv = figures[1];
        m_arc.r0 = figures[2];
        m_arc.r1 = figures[3];
        m_arc.a0 = figures[4];
        m_arc.sweep = figures[5];
        // The reader's current position, which the encoder checked equals the arc's start bit for
        // bit.
        m_arc.start = m_position;
        m_arc.target = m_position;
        m_arc.target[m_arc.n] = figures[6];
        m_arc.target[3] = figures[7];
        m_hasArc = true;
        m_chord = 0;
    }
    if (chord) {
        // Defaults to one after the last chord; after chord 3 with no kChordIndex this gives 4.
        uint16_t index = uint16_t(m_chord + 1);
        if ((b & kChordIndex) && !read(index))
            return false;
        // Index 0 and indexes from count upward are refused, as is any chord before an arc was
        // read.
        if (!m_hasArc || index == 0 || index >= m_arc.count)
            return damaged();
        m_chord = index;
        step.chord = index;
        // check() passes withPoints false: no trigonometry is done, and end stays at the position,
        // which is enough to validate the structure.
        step.end = withPoints ? m_arc.point(index) : m_position;
    } else {
        for (int i = 0; i < 4; ++i) {
            step.end[i] = m_position[i];
            if ((a & (1 << i)) && (!read(step.end[i]) || !std::isfinite(step.end[i])))
                return damaged();
        }
    }
    // The speeds live in members, so a field left out repeats the last move's value.
    if ((tag & kExit) && !read(m_exit))
        return false;
    if ((a & kCruise) && !read(m_cruise))
        return false;
    if ((a & kAcceleration) && !read(m_acceleration))
        return false;
    if ((a & kFeed) && !read(m_feed))
        return false;
    step.entrySpeed = previousExit;
    if ((b & kEntry) && !read(step.entrySpeed))
        return false;
    step.exitSpeed = m_exit;
    step.cruiseSpeed = m_cruise;
    step.acceleration = m_acceleration;
    step.feed = m_feed;
    step.rapid = (b & kRapid) ? 1 : 0;
    const auto speed = [](float v) { return std::isfinite(v) && v >= 0; };
    // Entry, exit and feed must be finite and not negative; cruise and acceleration must be finite
    // and above 0. The comparisons are written so that a NaN fails them.
    if (!speed(step.entrySpeed) || !speed(step.exitSpeed) || !speed(step.feed) || !(step.cruiseSpeed > 0) ||
        !(step.acceleration > 0) || !std::isfinite(step.cruiseSpeed) || !std::isfinite(step.acceleration))
        return damaged();
    if (withPoints) {
        // As the planner measured it, from the move before.
        double len = 0;
        for (int i = 0; i < 4; ++i) {
            const double d = step.end[i] - m_position[i];
            len += d * d;
        }
        step.length = float(std::sqrt(len));
    }
    m_position = step.end;
    m_previousIsMove = true;
    return true;
}

bool StepReader::check(const CompiledProgram &program, std::string &why) {
    // Every step takes a byte at least: a larger count is a lie, found before any walking.
    if (program.stepCount > program.body.size()) {
        why = std::to_string(program.stepCount) + " steps cannot fit in " +
              std::to_string(program.body.size()) + " bytes";
        return false;
    }
    StepReader reader(program);
    ProgramStep step;
    uint64_t count = 0;
    // Stops one step past stepCount, so extra steps are reported without walking the rest.
    while (count <= program.stepCount && reader.decode(step, false))
        ++count;
    if (reader.damaged()) {
        // count holds the steps decoded cleanly, so count + 1 is the 1-based number of the bad
        // one.
        why = "step " + std::to_string(count + 1) + " is damaged";
        return false;
    }
    if (count != program.stepCount) {
        why = "it holds " + std::string(count > program.stepCount ? "more than " : "") +
              std::to_string(count) + " steps where its header gives " + std::to_string(program.stepCount);
        return false;
    }
    return true;
}

std::vector<ProgramStep> CompiledProgram::decodedSteps() const {
    std::vector<ProgramStep> steps;
    // Capped by the body size so a large header count cannot ask for a huge reservation.
    steps.reserve(size_t(std::min<uint64_t>(stepCount, body.size())));
    StepReader reader(*this);
    ProgramStep step;
    while (reader.next(step))
        steps.push_back(step);
    return steps;
}

// ---- The file ------------------------------------------------------------------------------------

ProgramFileWriter::~ProgramFileWriter() {
    // Only closes; if finish() never ran, the header stays blank and load refuses the file.
    if (m_fd >= 0)
        ::close(m_fd);
}

bool ProgramFileWriter::open(const std::string &path, std::string &error) {
    m_path = path;
    // A link in the place of the file is refused, not followed.
    m_fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    // An all-zero header takes the header's room up front, so the body lands after it.
    const Header blank{};
    if (m_fd < 0 || !writeAll(m_fd, reinterpret_cast<const uint8_t *>(&blank), sizeof blank)) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

bool ProgramFileWriter::write(const uint8_t *data, size_t size, std::string &error) {
    if (m_fd < 0 || !writeAll(m_fd, data, size)) {
        error = "cannot write " + m_path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

// pwrite puts the header at offset 0 without moving the file offset; the descriptor is closed in
// every case.
bool ProgramFileWriter::finish(const CompiledProgram &summary, uint64_t bodyBytes, std::string &error) {
    Header h{};
    std::memcpy(h.magic, kMagic, sizeof kMagic);
    h.stepCount = summary.stepCount;
    h.bodyBytes = bodyBytes;
    h.lineCount = summary.lineCount;
    h.moveCount = summary.moveCount;
    h.durationSeconds = summary.durationSeconds;
    for (int a = 0; a < 4; ++a) {
        h.minimum[a] = summary.minimum[a];
        h.maximum[a] = summary.maximum[a];
    }
    const bool ok = m_fd >= 0 && ::pwrite(m_fd, &h, sizeof h, 0) == ssize_t(sizeof h);
    // A failing close also fails the call, since a write error can surface there.
    const int closed = m_fd >= 0 ? ::close(m_fd) : -1;
    m_fd = -1;
    if (!ok || closed != 0) {
        error = "cannot write " + m_path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

// The whole body goes through the same writer in one write.
bool CompiledProgram::save(const std::string &path, std::string &error) const {
    ProgramFileWriter writer;
    return writer.open(path, error) && writer.write(body.data(), body.size(), error) &&
           writer.finish(*this, body.size(), error);
}

bool CompiledProgram::load(const std::string &path, CompiledProgram &program, std::string &error) {
    // Only a regular file, not reached through a link: a pipe could hold back the reader for
    // ever or feed it anything.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    struct stat info {};
    if (fd < 0 || ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        if (fd >= 0)
            ::close(fd);
        error = "compiled program " + path + " is missing or not a regular file";
        return false;
    }
    // Closes the descriptor on every return from here on.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    // Same loop as writeAll; an early end of file counts as failure.
    const auto readAll = [&](void *data, size_t size) {
        auto *p = static_cast<uint8_t *>(data);
        while (size > 0) {
            const ssize_t n = ::read(fd, p, size);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            p += n;
            size -= size_t(n);
        }
        return true;
    };
    Header h{};
    if (!readAll(&h, sizeof h) || std::memcmp(h.magic, kMagic, sizeof kMagic) != 0) {
        error = "compiled program " + path + " is missing or damaged";
        return false;
    }
    // The header's length of the steps must be what the file holds, before any memory is set
    // aside for them.
    const uint64_t held = uint64_t(info.st_size) - sizeof h;
    if (h.bodyBytes != held) {
        error = "compiled program " + path + " is damaged: its header gives " + std::to_string(h.bodyBytes) +
                " bytes of steps, the file holds " + std::to_string(held) +
                (h.bodyBytes > held ? " (cut short)" : " (more than written)");
        return false;
    }
    // Built aside and moved into program only at the end, so the caller's program is untouched on
    // any failure.
    CompiledProgram loaded;
    loaded.stepCount = h.stepCount;
    // Sized only after bodyBytes matched the bytes the file holds.
    loaded.body.resize(h.bodyBytes);
    if (!readAll(loaded.body.data(), loaded.body.size())) {
        error = "compiled program " + path + " is truncated";
        return false;
    }
    std::string why;
    if (!StepReader::check(loaded, why)) {
        error = "compiled program " + path + " is damaged: " + why;
        return false;
    }
    // The summary fields are copied as the header gives them.
    loaded.lineCount = h.lineCount;
    loaded.moveCount = h.moveCount;
    loaded.durationSeconds = h.durationSeconds;
    for (int a = 0; a < 4; ++a) {
        loaded.minimum[a] = h.minimum[a];
        loaded.maximum[a] = h.maximum[a];
    }
    program = std::move(loaded);
    return true;
}

} // namespace drovo
