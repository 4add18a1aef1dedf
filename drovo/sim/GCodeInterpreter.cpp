#include "GCodeInterpreter.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace drovo {

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v';
}

// G-code numbers are plain decimals ("-12.3456", ".5", "7."): no exponent, since E is a word
// letter of its own. Up to 18 significant digits and 22 decimals the value is the exactly
// rounded quotient of two exact doubles; longer numbers go through the library parser.
const char *parseNumber(const char *p, const char *end, double &value) {
    static constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                              1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                              1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    const char *const start = p;
    const bool negative = p < end && *p == '-';
    if (p < end && (*p == '-' || *p == '+'))
        ++p;
    uint64_t mantissa = 0;
    int significant = 0, decimals = 0, seen = 0;
    bool fraction = false;
    for (; p < end; ++p) {
        if (*p == '.' && !fraction) {
            fraction = true;
            continue;
        }
        if (*p < '0' || *p > '9')
            break;
        ++seen;
        mantissa = mantissa * 10 + uint64_t(*p - '0');
        significant += mantissa != 0 ? 1 : 0;
        decimals += fraction ? 1 : 0;
        if (significant > 18 || decimals > 22) {
            const char *q = start + (*start == '+' ? 1 : 0);
            const auto [next, ec] = std::from_chars(q, end, value, std::chars_format::fixed);
            return ec == std::errc() ? next : nullptr;
        }
    }
    if (seen == 0)
        return nullptr;
    value = double(mantissa) / kPowersOfTen[decimals];
    if (negative)
        value = -value;
    return p;
}

// Lines end at LF, CR LF or a lone CR, as the control panel's reader splits them: a file saved
// with any of these ends must run as the lines the operator saw. `next` is where the following
// line starts.
const char *lineEnd(const char *p, const char *end, const char *&next) {
    const char *lf = static_cast<const char *>(std::memchr(p, '\n', size_t(end - p)));
    const char *stop = lf ? lf : end;
    if (const char *cr = static_cast<const char *>(std::memchr(p, '\r', size_t(stop - p)))) {
        next = cr + 1 < end && cr[1] == '\n' ? cr + 2 : cr + 1;
        return cr;
    }
    next = lf ? lf + 1 : end;
    return stop;
}

bool startsWithByteOrderMark(const char *p, const char *end) {
    return end - p >= 3 && std::memcmp(p, "\xEF\xBB\xBF", 3) == 0;
}

} // namespace

bool GCodeInterpreter::fail(std::string message) {
    m_error = std::move(message);
    m_errorLine = m_line;
    return false;
}

void GCodeInterpreter::forEachLine(std::string_view text, const std::function<void(std::string_view)> &line) {
    const char *p = text.data();
    const char *const end = p + text.size();
    while (p < end) {
        const char *next = end;
        const char *eol = lineEnd(p, end, next);
        const char *start = startsWithByteOrderMark(p, eol) ? p + 3 : p;
        line(std::string_view(start, size_t(eol - start)));
        p = next;
    }
}

namespace {

// Appends every step to one vector: the whole program in memory, for callers that want it so.
class VectorSink : public StepSink {
public:
    explicit VectorSink(std::vector<ProgramStep> &steps)
        : m_steps(steps) {}
    bool take(std::vector<ProgramStep> &steps, std::vector<ArcCut> &) override {
        m_steps.insert(m_steps.end(), steps.begin(), steps.end());
        return true;
    }

private:
    std::vector<ProgramStep> &m_steps;
};

} // namespace

bool GCodeInterpreter::run(std::string_view text, std::vector<ProgramStep> &steps,
                           const ProgressFn &progress) {
    VectorSink sink(steps);
    return run(text, sink, progress);
}

bool GCodeInterpreter::handOver(StepSink &sink) {
    const bool ok = sink.take(m_steps, m_arcs);
    m_steps.clear();
    m_arcs.clear();
    if (!ok) {
        m_error = "the compiled program could not be stored";
        m_errorLine = 0;
    }
    return ok;
}

bool GCodeInterpreter::run(std::string_view text, StepSink &sink, const ProgressFn &progress) {
    const char *p = text.data();
    const char *const end = p + text.size();
    m_line = 0;
    m_rs.reset();
    m_position = {};
    m_steps.clear();
    m_arcs.clear();
    m_steps.reserve(kBatchSteps + 64);
    while (p < end && !m_rs.ended()) {
        const char *next = end;
        const char *eol = lineEnd(p, end, next);
        ++m_line;
        if (progress && (m_line % kProgressInterval) == 0)
            progress(m_line);
        // Text editors write a byte-order mark at the start of the file; the reader decodes each
        // line on its own and so drops one at the start of any line.
        const char *start = startsWithByteOrderMark(p, eol) ? p + 3 : p;
        rs274::Words w;
        if (!parseLine(start, eol, w) || !executeLine(w)) {
            m_lineCount = m_line;
            return false;
        }
        if (m_steps.size() >= kBatchSteps && !handOver(sink)) {
            m_lineCount = m_line;
            return false;
        }
        p = next;
    }
    // Lines after the program end are never executed but still count as lines of the file.
    m_lineCount = m_line;
    while (p < end) {
        const char *next = end;
        lineEnd(p, end, next);
        ++m_lineCount;
        p = next;
    }
    return handOver(sink);
}

bool GCodeInterpreter::parseLine(const char *p, const char *end, rs274::Words &w) {
    while (p < end) {
        const char c = *p;
        if (isBlank(c) || c == '%') {
            ++p;
            continue;
        }
        if (c == ';')
            return true;
        if (c == '(') {
            // Some post-processors nest comments; the comment ends at its matching ')'.
            int depth = 0;
            const char *q = p;
            for (; q < end; ++q) {
                depth += *q == '(' ? 1 : *q == ')' ? -1 : 0;
                if (depth == 0)
                    break;
            }
            // A comment left open runs to the end of its line, as the reader takes it.
            if (q == end)
                return true;
            p = q + 1;
            continue;
        }
        if (c == '/') { // block delete switch is off: the line runs
            ++p;
            continue;
        }
        // "$H", "$X", "$$": what a GRBL sender sends its own board. A file that carries them was
        // written for another machine; refused rather than run without them.
        if (c == '$') {
            const char *stop = p;
            while (stop < end && !isBlank(*stop) && *stop != ';' && *stop != '(')
                ++stop;
            char why[128];
            std::snprintf(why, sizeof why,
                          "\"%.*s\" is a command for a GRBL sender, not G-code this controller runs",
                          int(std::min<ptrdiff_t>(stop - p, 40)), p);
            return fail(why);
        }
        const char letter = char(c & ~0x20);
        if (letter < 'A' || letter > 'Z')
            return fail(std::string("unexpected character '") + c + "'");
        ++p;
        while (p < end && isBlank(*p))
            ++p;
        double value = 0;
        const char *next = parseNumber(p, end, value);
        if (!next || !std::isfinite(value))
            return fail(std::string("word ") + letter + " has no number");
        if (next < end && (*next == '.' || *next == ',')) {
            // "X1.2.3", "X1,5": no number at all, whatever part of it would read as one.
            const char *stop = next;
            while (stop < end && ((*stop >= '0' && *stop <= '9') || *stop == '.' || *stop == ','))
                ++stop;
            char why[96];
            std::snprintf(why, sizeof why, "\"%c%.*s\" is not a number", letter,
                          int(std::min<ptrdiff_t>(stop - p, 40)), p);
            return fail(why);
        }
        p = next;
        switch (letter) {
        case 'G':
            if (w.gCount == rs274::Words::MaxCodes)
                return fail("too many G words on one line");
            w.addG(value);
            break;
        case 'M':
            if (w.mCount == rs274::Words::MaxCodes)
                return fail("too many M words on one line");
            w.addM(value);
            break;
        case 'X':
            w.axis[0] = value;
            w.hasAxis[0] = true;
            break;
        case 'Y':
            w.axis[1] = value;
            w.hasAxis[1] = true;
            break;
        case 'Z':
            w.axis[2] = value;
            w.hasAxis[2] = true;
            break;
        case 'A':
            w.axis[3] = value;
            w.hasAxis[3] = true;
            break;
        case 'I':
            w.ijk[0] = value;
            w.hasIjk[0] = true;
            break;
        case 'J':
            w.ijk[1] = value;
            w.hasIjk[1] = true;
            break;
        case 'K':
            w.ijk[2] = value;
            w.hasIjk[2] = true;
            break;
        case 'R':
            w.r = value;
            w.hasR = true;
            break;
        case 'F':
            w.f = value;
            w.hasF = true;
            break;
        case 'P':
            w.p = value;
            w.hasP = true;
            break;
        case 'T':
            w.t = value;
            w.hasT = true;
            break;
        case 'Q':
            w.q = value;
            w.hasQ = true;
            break;
        case 'L':
            w.l = value;
            w.hasL = true;
            break;
        case 'N':
        case 'O':
        case 'S':
        case 'H':
        case 'D':
            break; // line numbers, program numbers, spindle speed, offsets: no effect on the path
        default:
            return fail(std::string("unsupported word ") + letter);
        }
    }
    return true;
}

bool GCodeInterpreter::executeLine(const rs274::Words &w) {
    rs274::Move move;
    rs274::Interpreter::Actions actions;
    if (!m_rs.execute(w, move, actions))
        return fail(m_rs.error());
    auto makeStep = [&](StepKind kind, double value) {
        ProgramStep s;
        s.kind = kind;
        s.line = int32_t(m_line);
        s.end = m_position;
        s.feed = float(value);
        m_steps.push_back(s);
    };
    if (actions.toolChange)
        makeStep(StepKind::ToolChange, actions.tool);
    if (actions.output >= 0)
        makeStep(StepKind::Output, actions.output);
    if (actions.dwell)
        makeStep(StepKind::Dwell, actions.dwellSeconds);
    const auto take = [&](const rs274::Move &m) {
        switch (m.kind) {
        case rs274::Move::Kind::None:
            break;
        case rs274::Move::Kind::Rapid:
        case rs274::Move::Kind::Feed:
            addMove(m.end, m.kind == rs274::Move::Kind::Rapid);
            break;
        case rs274::Move::Kind::Arc:
            addArc(m);
            break;
        case rs274::Move::Kind::Dwell:
            makeStep(StepKind::Dwell, m.seconds);
            break;
        }
    };
    take(move);
    for (const rs274::Move &m : m_rs.moreMoves())
        take(m);
    if (actions.programStop)
        makeStep(StepKind::Pause, 0);
    return true;
}

bool GCodeInterpreter::addMove(const std::array<double, 4> &target, bool rapid, uint16_t chord) {
    double sq = 0;
    for (int a = 0; a < 4; ++a)
        sq += (target[a] - m_position[a]) * (target[a] - m_position[a]);
    if (sq < 1e-18)
        return false;
    ProgramStep s;
    s.kind = StepKind::Move;
    s.rapid = rapid ? 1 : 0;
    s.chord = chord;
    s.line = int32_t(m_line);
    s.end = target;
    s.feed = rapid ? 0.0f : float(m_rs.feed());
    s.length = float(std::sqrt(sq));
    m_steps.push_back(s);
    m_position = target;
    return true;
}

void GCodeInterpreter::addArc(const rs274::Move &move) {
    // From where the last step ended: the chords join the steps before them exactly.
    const rs274::Arc shape = rs274::Interpreter::arcOf(m_position, move);
    ArcCut arc;
    arc.u = uint8_t(shape.u);
    arc.v = uint8_t(shape.v);
    arc.n = uint8_t(shape.n);
    arc.count = uint32_t(rs274::Interpreter::chordCount(shape));
    arc.cu = shape.cu;
    arc.cv = shape.cv;
    arc.r0 = shape.r0;
    arc.r1 = shape.r1;
    arc.a0 = shape.a0;
    arc.sweep = shape.sweep;
    arc.start = m_position;
    arc.target = move.end;
    bool handedOver = false;
    for (uint32_t i = 1; i < arc.count; ++i) {
        if (addMove(arc.point(i), false, uint16_t(i)) && !handedOver) {
            m_arcs.push_back(arc);
            handedOver = true;
        }
    }
    addMove(move.end, false);
}

} // namespace drovo
