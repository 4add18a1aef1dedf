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

constexpr int kMaxCodesPerLine = 16;
constexpr double kPi = 3.14159265358979323846;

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

std::string codeText(char letter, int code10) {
    char buffer[32];
    if (code10 % 10)
        std::snprintf(buffer, sizeof buffer, "%c%d.%d", letter, code10 / 10, std::abs(code10 % 10));
    else
        std::snprintf(buffer, sizeof buffer, "%c%d", letter, code10 / 10);
    return buffer;
}

} // namespace

// The words of one line. Axis letters index X Y Z A; arc offsets I J K.
struct GCodeInterpreter::Words {
    int gCodes[kMaxCodesPerLine];
    int gCount = 0;
    int mCodes[kMaxCodesPerLine];
    int mCount = 0;
    std::array<double, 4> axis{};
    std::array<bool, 4> hasAxis{};
    std::array<double, 3> ijk{};
    std::array<bool, 3> hasIjk{};
    double r = 0, f = 0, p = 0, t = 0;
    bool hasR = false, hasF = false, hasP = false, hasT = false;
    bool anyAxis() const { return hasAxis[0] || hasAxis[1] || hasAxis[2] || hasAxis[3]; }
};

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
    m_steps.clear();
    m_arcs.clear();
    m_steps.reserve(kBatchSteps + 64);
    while (p < end && !m_ended) {
        const char *next = end;
        const char *eol = lineEnd(p, end, next);
        ++m_line;
        if (progress && (m_line % kProgressInterval) == 0)
            progress(m_line);
        // Text editors write a byte-order mark at the start of the file; the reader decodes each
        // line on its own and so drops one at the start of any line.
        const char *start = startsWithByteOrderMark(p, eol) ? p + 3 : p;
        Words w;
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

bool GCodeInterpreter::parseLine(const char *p, const char *end, Words &w) {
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
        p = next;
        switch (letter) {
        case 'G':
            if (w.gCount == kMaxCodesPerLine)
                return fail("too many G words on one line");
            w.gCodes[w.gCount++] = int(std::lround(value * 10));
            break;
        case 'M':
            if (w.mCount == kMaxCodesPerLine)
                return fail("too many M words on one line");
            w.mCodes[w.mCount++] = int(std::lround(value * 10));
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

bool GCodeInterpreter::executeLine(const Words &w) {
    bool dwell = false, setOffset = false, motionGiven = false;
    for (int i = 0; i < w.gCount; ++i) {
        const int g = w.gCodes[i];
        switch (g) {
        case 0:
        case 10:
        case 20:
        case 30:
            m_motion = g / 10;
            motionGiven = true;
            break;
        case 40:
            dwell = true;
            break;
        case 170:
        case 180:
        case 190:
            m_plane = g / 10;
            break;
        case 200:
            m_unit = 25.4;
            break;
        case 210:
            m_unit = 1.0;
            break;
        case 900:
            m_absolute = true;
            break;
        case 910:
            m_absolute = false;
            break;
        case 901:
            m_arcCentreAbsolute = true;
            break;
        case 911:
            m_arcCentreAbsolute = false;
            break;
        case 920:
            setOffset = true;
            break;
        // Compensation off, work offsets, path control, feed mode and retract modes leave the
        // path as programmed on this machine.
        case 400:
        case 490:
        case 540:
        case 550:
        case 560:
        case 570:
        case 580:
        case 590:
        case 610:
        case 611:
        case 640:
        case 800:
        case 940:
        case 970:
        case 980:
        case 990:
        case 150:
            break;
        case 430: // tool length offset: the simulated tools all have the same length
            break;
        default:
            return fail("unsupported code " + codeText('G', g));
        }
    }
    // Beyond this no router reaches, and arithmetic on such words ends in infinities: extents,
    // durations and positions the controller would store. A is left free: a rotary axis may
    // turn on for good.
    static constexpr double kReachMm = 1e6;
    static constexpr char kAxisLetters[] = {'X', 'Y', 'Z'};
    static constexpr char kOffsetLetters[] = {'I', 'J', 'K'};
    const auto beyondReach = [&](double value) { return !(std::abs(value * m_unit) <= kReachMm); };
    for (int a = 0; a < 3; ++a) {
        if (w.hasAxis[a] && beyondReach(w.axis[a]))
            return fail(std::string("coordinate ") + kAxisLetters[a] + " is beyond 1000000 mm");
        if (w.hasIjk[a] && beyondReach(w.ijk[a]))
            return fail(std::string("coordinate ") + kOffsetLetters[a] + " is beyond 1000000 mm");
    }
    if (w.hasR && beyondReach(w.r))
        return fail("coordinate R is beyond 1000000 mm");

    if (w.hasF) {
        if (w.f < 0)
            return fail("negative feed rate");
        m_feed = w.f * m_unit / 60.0;
    }

    bool toolChange = false, programStop = false, programEnd = false;
    int output = -1;
    for (int i = 0; i < w.mCount; ++i) {
        switch (w.mCodes[i]) {
        case 0:
        case 10:
            programStop = true;
            break;
        case 20:
        case 300:
            programEnd = true;
            break;
        case 30:
        case 40:
            output = 1;
            break;
        case 50:
            output = 0;
            break;
        case 60:
            toolChange = true;
            break;
        case 70:
        case 80:
        case 90:
        case 480:
        case 490:
            break; // coolant and override switches: not simulated
        default:
            return fail("unsupported code " + codeText('M', w.mCodes[i]));
        }
    }

    auto makeStep = [&](StepKind kind, double value) {
        ProgramStep s;
        s.kind = kind;
        s.line = int32_t(m_line);
        s.end = m_position;
        s.feed = float(value);
        m_steps.push_back(s);
    };

    if (toolChange)
        makeStep(StepKind::ToolChange, w.hasT ? w.t : 0);
    if (output >= 0)
        makeStep(StepKind::Output, output);
    if (dwell) {
        const double seconds = w.hasP ? w.p : (w.hasAxis[0] ? w.axis[0] : 0);
        if (seconds < 0)
            return fail("negative dwell time");
        makeStep(StepKind::Dwell, seconds);
    }

    if (setOffset) {
        // G92: the present point takes the given coordinates on the named axes.
        for (int a = 0; a < 4; ++a)
            if (w.hasAxis[a]) {
                const double scale = a == 3 ? 1.0 : m_unit;
                m_offset[a] = m_position[a] - w.axis[a] * scale;
            }
    } else if (!dwell && (w.anyAxis() || (motionGiven && m_motion >= 2 &&
                                          (w.hasIjk[0] || w.hasIjk[1] || w.hasIjk[2] || w.hasR)))) {
        std::array<double, 4> target = m_position;
        for (int a = 0; a < 4; ++a) {
            if (!w.hasAxis[a])
                continue;
            const double v = w.axis[a] * (a == 3 ? 1.0 : m_unit);
            target[a] = m_absolute ? v + m_offset[a] : m_position[a] + v;
        }
        if (m_motion >= 1 && m_feed <= 0)
            return fail(codeText('G', m_motion * 10) + " without a feed rate (F)");
        if (m_motion <= 1)
            addMove(target, m_motion == 0);
        else if (!addArc(w, m_motion == 2, target))
            return false;
    }

    if (programStop)
        makeStep(StepKind::Pause, 0);
    if (programEnd)
        m_ended = true;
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
    s.feed = rapid ? 0.0f : float(m_feed);
    s.length = float(std::sqrt(sq));
    m_steps.push_back(s);
    m_position = target;
    return true;
}

bool GCodeInterpreter::addArc(const Words &w, bool clockwise, const std::array<double, 4> &target) {
    // Plane axes (first, second) and the axis along the normal, with their offset words.
    int u = 0, v = 1, n = 2;
    if (m_plane == 18) {
        u = 2;
        v = 0;
        n = 1;
    } else if (m_plane == 19) {
        u = 1;
        v = 2;
        n = 0;
    }
    const double su = m_position[u], sv = m_position[v];
    const double eu = target[u], ev = target[v];
    double cu = 0, cv = 0;
    if (w.hasR) {
        const double r = w.r * m_unit;
        const double du = eu - su, dv = ev - sv;
        const double d = std::hypot(du, dv);
        if (d < 1e-9)
            return fail("arc by R needs an end point different from its start");
        if (std::abs(r) < d / 2 - 1e-4)
            return fail("arc radius R is smaller than half the distance to the end point");
        const double h = std::sqrt(std::max(0.0, r * r - d * d / 4));
        const double sign = (clockwise ? -1.0 : 1.0) * (r > 0 ? 1.0 : -1.0);
        cu = (su + eu) / 2 + sign * h * (-dv / d);
        cv = (sv + ev) / 2 + sign * h * (du / d);
    } else {
        if (!w.hasIjk[u] && !w.hasIjk[v])
            return fail("arc without centre (I J K) or radius (R)");
        const double ou = w.hasIjk[u] ? w.ijk[u] * m_unit : 0;
        const double ov = w.hasIjk[v] ? w.ijk[v] * m_unit : 0;
        cu = m_arcCentreAbsolute ? ou + m_offset[u] : su + ou;
        cv = m_arcCentreAbsolute ? ov + m_offset[v] : sv + ov;
    }
    const double r0 = std::hypot(su - cu, sv - cv);
    const double r1 = std::hypot(eu - cu, ev - cv);
    if (r0 < 1e-9)
        return fail("arc with zero radius");
    if (std::abs(r0 - r1) > std::max(0.02, 0.001 * r0))
        return fail("arc end point is not on the arc (radius differs by " +
                    std::to_string(std::abs(r0 - r1)) + " mm)");
    const double a0 = std::atan2(sv - cv, su - cu);
    const double a1 = std::atan2(ev - cv, eu - cu);
    double sweep = a1 - a0;
    if (clockwise) {
        if (sweep >= -1e-12)
            sweep -= 2 * kPi;
    } else if (sweep <= 1e-12) {
        sweep += 2 * kPi;
    }
    const double step = 2 * std::acos(std::max(-1.0, 1 - kChordTolerance / r0));
    const int count =
        int(std::clamp(std::ceil(std::abs(sweep) / std::max(step, 1e-6)), 1.0, double(kMaxChords)));
    ArcCut arc;
    arc.u = uint8_t(u);
    arc.v = uint8_t(v);
    arc.n = uint8_t(n);
    arc.count = uint32_t(count);
    arc.cu = cu;
    arc.cv = cv;
    arc.r0 = r0;
    arc.r1 = r1;
    arc.a0 = a0;
    arc.sweep = sweep;
    arc.start = m_position;
    arc.target = target;
    bool handedOver = false;
    for (int i = 1; i < count; ++i) {
        if (addMove(arc.point(uint32_t(i)), false, uint16_t(i)) && !handedOver) {
            m_arcs.push_back(arc);
            handedOver = true;
        }
    }
    addMove(target, false);
    return true;
}

} // namespace drovo
