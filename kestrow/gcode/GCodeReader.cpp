#include "gcode/GCodeReader.h"

#include "gcode/PrefixedError.h"

#include "gcode/GCodeLineTransforms.h"
#include "gcode/GCodeLines.h"
#include "gcode/GCodeLog.h"
#include "gcode/KVX.h"
#include "gcode/NumberFormatError.h"
#include "gcode/NumberText.h"
#include "gcode/Utils.h"
#include "gcode/WordBoundary.h"

#include "core/Dialogs.h"
#include "core/Exceptions.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <numbers>

namespace {

const QString ProcessFilePrefix = QStringLiteral("Error in ProcessFile. ");

std::u16string_view viewOf(const QString &text) {
    return {reinterpret_cast<const char16_t *>(text.constData()), static_cast<std::size_t>(text.size())};
}

template <class Ch> QString toQString(std::basic_string_view<Ch> text) {
    if constexpr (sizeof(Ch) == 1)
        return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    else
        return QString(reinterpret_cast<const QChar *>(text.data()), static_cast<qsizetype>(text.size()));
}

template <class Ch> void assignText(QString &target, std::basic_string_view<Ch> text) {
    if constexpr (sizeof(Ch) == 1) {
        // The line is ASCII here; widening into the kept buffer avoids an allocation per line.
        target.resize(static_cast<qsizetype>(text.size()));
        QChar *out = target.data();
        for (char c : text)
            *out++ = QChar(static_cast<char16_t>(static_cast<unsigned char>(c)));
    } else {
        target = toQString(text);
    }
}

template <class Ch> char16_t upper(Ch c) {
    const auto u = static_cast<char16_t>(c);
    return (u >= u'a' && u <= u'z') ? static_cast<char16_t>(u - 32) : u;
}

// Delphi-style Mid: n characters from 1-based position p; empty when nothing is in range.
QString mid(const QString &s, qsizetype p, qsizetype n) {
    if (n <= 0)
        return {};
    if (p < 1)
        p = 1;
    if (p > s.size())
        return {};
    return s.mid(p - 1, n);
}

// The extents rule, inlined into the reading of every line that carries a coordinate.
[[gnu::always_inline]] inline void widenLimits(TGValue &pos, std::size_t a, double value, double margin) {
    // Only positive values raise the maximum: a toolpath wholly below zero leaves it unseen.
    if (value > 0 && value > pos.MaxTravel[a])
        pos.MaxTravel[a] = value + margin;
    if (value < pos.MinTravel[a])
        pos.MinTravel[a] = value - margin;
    if (pos.G > 0 && pos.G < 4) {
        if (value > pos.MaxCut[a])
            pos.MaxCut[a] = value + margin;
        if (value < pos.MinCut[a])
            pos.MinCut[a] = value - margin;
    }
}

// Beyond this a coordinate word may be beyond reach in inches; within it no unit takes it there.
// One comparison a word keeps the exact check off the common path.
constexpr double QuickReach = GCodeReader::ReachMm / 25.4;

[[gnu::always_inline]] inline void noteReach(PathWords &words, double value) {
    if (!(std::abs(value) <= QuickReach)) [[unlikely]]
        words.mayBeBeyondReach = true;
}

// 0x80 in each byte of `chunk` that equals `byte`, 0 in the others; no byte spills into the next.
constexpr std::uint64_t bytesEqual(std::uint64_t chunk, unsigned char byte) {
    const std::uint64_t x = chunk ^ (0x0101010101010101ULL * byte);
    return ~(((x & 0x7F7F7F7F7F7F7F7FULL) + 0x7F7F7F7F7F7F7F7FULL) | x) & 0x8080808080808080ULL;
}

// Whether a line is plain ASCII, and whether it holds a blank that normalising rewrites: one after
// "G0" (or "g0"), or one followed by another.
struct LineShape {
    bool ascii;
    bool needsNormalising;
};

LineShape shapeOf(std::string_view line) {
    const char *data = line.data();
    const std::size_t size = line.size();
    if (size < 8) {
        unsigned char high = 0;
        bool rewrite = false;
        for (std::size_t at = 0; at < size; ++at) {
            high |= static_cast<unsigned char>(data[at]);
            if (data[at] == ' ' &&
                ((at + 1 < size && data[at + 1] == ' ') ||
                 (at >= 2 && data[at - 1] == '0' && (data[at - 2] == 'G' || data[at - 2] == 'g'))))
                rewrite = true;
        }
        return {(high & 0x80) == 0, rewrite};
    }
    // Eight bytes at a time, six apart, so that every three bytes in a row lie whole in one load;
    // the last load ends with the line. A byte's successor is the next higher byte of the load.
    static_assert(std::endian::native == std::endian::little);
    std::uint64_t high = 0;
    std::uint64_t rewrite = 0;
    for (std::size_t at = 0;; at += 6) {
        if (at + 8 > size)
            at = size - 8;
        std::uint64_t chunk;
        std::memcpy(&chunk, data + at, 8);
        high |= chunk;
        if (const std::uint64_t blanks = bytesEqual(chunk, ' ')) {
            const std::uint64_t zeros = bytesEqual(chunk, '0');
            const std::uint64_t gs = bytesEqual(chunk | 0x2020202020202020ULL, 'g');
            rewrite |= (blanks & (blanks >> 8)) | (blanks & (zeros << 8) & (gs << 16));
        }
        if (at + 8 == size)
            break;
    }
    return {(high & 0x8080808080808080ULL) == 0, rewrite != 0};
}

// The common word of CAM output, a letter and a plain number ("X12.5", "G1", "Y-0.0625") ended by a
// blank, the next word or the line's end: its number into `value` and how far the word reaches, as
// the general split (WordBoundary::wordEnd, then readDecimal) would find them, in one scan. 0 for any
// other word, which is left to the general split.
template <class Ch> std::size_t plainWordEnd(std::basic_string_view<Ch> text, double &value) {
    if (!WordBoundary::isLetter(text[0]))
        return 0;
    const NumberText::ShortDecimal number =
        NumberText::scanShortDecimal(text, 1, [](char16_t c) { return c == u'.'; });
    if (!number.exact())
        return 0;
    const std::size_t n = text.size();
    const std::size_t i = number.end;
    std::size_t end = n;
    if (i < n) {
        // Where the general split ends the word: after a blank, before a letter, parenthesis or ";".
        const Ch c = text[i];
        if (c == Ch(' '))
            end = i + 1;
        else if (WordBoundary::isLetter(c) || c == Ch('(') || c == Ch(')') || c == Ch(';'))
            end = i;
        else
            return 0;
    }
    // Exact as readDecimal's short path.
    value = number.value();
    return end;
}

} // namespace

GCodeReader::GCodeReader(TKVX &kvx)
    : m_kvx(kvx)
    , m_table(std::make_unique<LineTable>())
    , m_path(std::make_unique<PathTable>()) {
    m_normalised.reserve(256);
}

GCodeReader::~GCodeReader() = default;

void GCodeReader::resetForNewFile() {
    m_unitSwitched = m_unitSwitchTold = false;
    CurPos.setDefaults();
    OriginX = OriginY = 0;
    Origin.clear();
    Dia = 0;
}

void GCodeReader::readPass(const std::function<void(int first, int last)> &afterBlock) {
    m_table->clear();
    // Until the file names its unit, its numbers are in the unit it is shown in.
    m_path->displayUnitMm = m_kvx.UnitSize == UsInches ? 25.4 : 1.0;
    m_interpreter.reset(m_path->displayUnitMm);
    m_axisKnown = {};
    if (!m_lines)
        return;
    const int count = m_lines->count();
    try {
        for (int first = 0; first < count;) {
            const int last = std::min(first + MaxBlockSpan, count - 1);
            m_table->clearBlock();
            ProcessFile(first, last);
            if (afterBlock)
                afterBlock(first, last);
            first = last + 1;
        }
    } catch (...) {
        tellUnitSwitch();
        throw;
    }
    tellUnitSwitch();
}

void GCodeReader::tellUnitSwitch() {
    // A file that flips G20/G21 at every block start switched the unit on each flip, and each
    // switch asked for an OK: dozens of boxes for one load. The operator needs only the outcome.
    if (!m_unitSwitched || m_unitSwitchTold)
        return;
    m_unitSwitchTold = true;
    Dialogs::instance().tell(
        m_kvx.UnitSize == UsInches
            ? QStringLiteral("Your Unit Size has been changed to Inches to match the tap file being loaded.")
            : QStringLiteral(
                  "Your Unit Size has been changed to Millimeters to match the tap file being loaded."),
        QStringLiteral("Unit Size"), DialogKind::Information);
}

void GCodeReader::ProcessFile(int first, int last) {
    if (!m_lines)
        throw Exception(ProcessFilePrefix + QStringLiteral("No file is loaded."));
    if (last < first)
        return;
    if (first < 0 || last >= m_lines->count() || last - first > MaxBlockSpan)
        throw Exception(ProcessFilePrefix +
                        QStringLiteral("Lines %1 to %2 are no block of this file of %3 lines.")
                            .arg(first + 1)
                            .arg(last + 1)
                            .arg(m_lines->count()));
    const char16_t separator = localeDecimalSeparator();
    m_blockFirstLine = first + 1;
    try {
        for (int n = first; n <= last; ++n) {
            readFileLine(n, n - first, separator);
            if (m_lineTick && (n - first) % TickLines == TickLines - 1) {
                settleText();
                m_lineTick(n + 1);
            }
        }
    } catch (...) {
        settleText();
        PrefixedError::rethrow(ProcessFilePrefix);
    }
    settleText();
}

void GCodeReader::readFileLine(int n, int index, char16_t separator) {
    const std::string_view raw = m_lines->lineBytes(n);

    // Normalise as the transforms expect to see the line: "G0 " becomes "G00 ", and each pair of
    // blanks one blank (a single pass, so three blanks become two). Most CAM lines need neither.
    const std::size_t rawSize = raw.size();
    const auto [ascii, needsNormalising] = shapeOf(raw);
    std::string_view line = raw;
    if (needsNormalising) {
        // The kept text may be the last normalised line.
        settleText();
        m_normalised.clear();
        for (std::size_t i = 0; i < rawSize;) {
            if ((raw[i] == 'G' || raw[i] == 'g') && i + 2 < rawSize && raw[i + 1] == '0' &&
                raw[i + 2] == ' ') {
                m_normalised.append("G00 ");
                i += 3;
            } else {
                m_normalised.push_back(raw[i++]);
            }
        }
        std::size_t write = 0;
        const std::size_t size = m_normalised.size();
        for (std::size_t read = 0; read < size;) {
            if (m_normalised[read] == ' ' && read + 1 < size && m_normalised[read + 1] == ' ') {
                m_normalised[write++] = ' ';
                read += 2;
            } else {
                m_normalised[write++] = m_normalised[read++];
            }
        }
        m_normalised.resize(write);
        line = m_normalised;
    }

    if (n < StartLineSearch && line == "M3")
        CurPos.startline = n + 1;

    QString wide; // the line as text, made only when needed
    if (!ascii)
        wide = QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size()));

    // The decoder drops a byte-order mark at the start of the text, so a line of bytes may still
    // be empty as text: a line that is only a mark reads as an empty line.
    const bool hasText = ascii ? !line.empty() : !wide.isEmpty();
    const char16_t first = !hasText ? u' '
                           : ascii  ? static_cast<char16_t>(line.front())
                                    : wide.front().unicode();
    LineTable &table = *m_table;
    table.aGType[static_cast<std::size_t>(index)] = first;

    if (!ScanSetupComplete && n <= LastHeaderLine) {
        m_currentHeaderLine = n + 1;
        ProcessGCodeHeader(ascii ? QString::fromLatin1(line.data(), static_cast<qsizetype>(line.size()))
                                 : wide);
        m_currentHeaderLine = 0;
    }

    m_path->moves[static_cast<std::size_t>(index)].kind = PathMove::Kind::None;
    if (index == 0)
        m_path->more.clear();
    // After the program's end (M2, M30) the controller reads nothing: what a post-processor writes
    // there is no G-code, and must not stop the pass. A line that begins with a comment or an S
    // word is read like any other: the controller runs the words after them.
    const bool read = hasText && !m_interpreter.ended();
    if (read) {
        try {
            if (ascii)
                readWords(line, index, separator);
            else
                readWords(viewOf(wide), index, separator);
        } catch (...) {
            PrefixedError::rethrow(ProcessFilePrefix);
        }
    }
    m_path->moreEnd[static_cast<std::size_t>(index)] = static_cast<uint32_t>(m_path->more.size());

    if (ScanSetupComplete && m_transforms) {
        if (ascii)
            wide = QString::fromLatin1(line.data(), static_cast<qsizetype>(line.size()));
        // A line the reader skipped moves nothing, whatever the line before it did.
        if (!read)
            m_lineIsMotion = false;
        handToTransforms(wide, index);
    }
}

void GCodeReader::handToTransforms(const QString &normalisedLine, int index) {
    // Every line on which the machine moves is rewritten, whether it is written in lower case,
    // after blanks or without a G word: left as it stands it would cut uncorrected.
    const bool virtualOn = m_transforms->virtualTableActive();
    const bool aAxisOn = m_transforms->aAxisActive();
    if (!virtualOn && !aAxisOn)
        return;
    settleText();
    if (!m_lineIsMotion) {
        if (virtualOn)
            m_transforms->appendVirtualLine(normalisedLine);
        if (aAxisOn)
            m_transforms->appendAAxisLine(normalisedLine);
        return;
    }
    // A drilling cycle's line stands for several moves the rewriting cannot express: refused
    // rather than cut uncorrected.
    if (const int motion = m_interpreter.motion(); motion > 3)
        throw Exception(
            QStringLiteral("The canned cycle %1 on line %2 cannot be corrected by the virtual table or "
                           "bent onto the A axis: switch them off to run this job.")
                .arg(QString::fromStdString(rs274::Interpreter::codeText('G', motion * 10)))
                .arg(m_blockFirstLine + index));
    // A move in machine coordinates (G53, G28, G30) goes where the machine's frame says.
    if (m_interpreter.lineInMachineFrame())
        throw Exception(
            QStringLiteral("Line %1 moves in machine coordinates (G53, G28 or G30), which the virtual "
                           "table cannot correct nor the A axis bend: switch them off to run this job.")
                .arg(m_blockFirstLine + index));
    const MotionLine line = motionLine(normalisedLine, index);
    if (virtualOn)
        m_transforms->AddVirtualLine(line);
    if (aAxisOn)
        m_transforms->AddFourthAxisLine(line);
}

MotionLine GCodeReader::motionLine(const QString &normalisedLine, int index) const {
    MotionLine line;
    line.index = index;
    line.text = normalisedLine;
    line.motion = m_interpreter.motion();
    line.absolute = m_interpreter.absolute();
    line.unitMm = m_interpreter.fileUnitMm();
    line.offset = m_interpreter.offset();
    line.start = m_lineStart;
    line.end = m_interpreter.position();
    line.known = m_axisKnown;
    line.ijk = m_words.ijk;
    line.hasIjk = m_words.hasIjk;
    line.r = m_words.r;
    line.hasR = m_words.hasR;
    line.move = m_path->moves[static_cast<std::size_t>(index)];
    line.arcCentreAbsolute = m_interpreter.arcCentreAbsolute();
    return line;
}

void GCodeReader::settleText() {
    if (!m_textPending)
        return;
    m_textPending = false;
    assignText(CurPos.Text, m_pendingText);
}

void GCodeReader::ProcessGCode(const QString &line, int index) {
    if (index < 0 || index >= LineTable::BlockSize)
        throw Exception(ProcessFilePrefix + QStringLiteral("Table entry %1 does not exist.").arg(index));
    try {
        readWords(viewOf(line), index, localeDecimalSeparator());
    } catch (...) {
        PrefixedError::rethrow(ProcessFilePrefix);
    }
    m_path->moreEnd[static_cast<std::size_t>(index)] = static_cast<uint32_t>(m_path->more.size());
}

template <class Ch>
void GCodeReader::readWords(std::basic_string_view<Ch> line, int index, char16_t separator) {
    using NumberText::trimmed;
    const auto i = static_cast<std::size_t>(index);
    LineTable &table = *m_table;

    line = trimmed(line);
    if constexpr (sizeof(Ch) == 1) {
        // The file's bytes outlive the block; the text is made when someone may look (settleText).
        m_pendingText = line;
        m_textPending = true;
    } else {
        assignText(CurPos.Text, line);
        m_textPending = false;
    }
    table.aG[i] = -1;
    PathWords &words = m_words;
    words.clear();

    bool carriesCoordinate = false;
    std::basic_string_view<Ch> rest = line;
    for (;;) {
        // The line is trimmed, so what is left of it ends in no blank.
        std::size_t from = 0;
        while (from < rest.size() && NumberText::isBlank(static_cast<char16_t>(rest[from])))
            ++from;
        rest.remove_prefix(from);
        if (rest.empty())
            break;
        char16_t letter = 0;
        double value = 0;
        if (const std::size_t end = plainWordEnd(rest, value)) {
            letter = upper(rest.front());
            rest.remove_prefix(end);
        } else {
            const std::size_t wordEnd = WordBoundary::wordEnd(rest);
            std::basic_string_view<Ch> word = trimmed(rest.substr(0, wordEnd));
            rest = rest.substr(wordEnd);
            // A leading "/" marks a line the operator may have the controller skip; with the switch
            // off, as here, the line runs.
            if (!word.empty() && word.front() == Ch('/'))
                word = trimmed(word.substr(1));
            if (word.empty())
                continue;
            letter = upper(word.front());
            if (letter == u'(') {
                // The table reads no further, but the controller reads on after the comment closes.
                readPathWordsAfterComment(line.substr(static_cast<std::size_t>(word.data() - line.data())),
                                          separator);
                break;
            }
            if (letter == u';')
                break; // the rest of the line is a comment
            if (!NumberText::readDecimal(word.substr(1), separator, value))
                throw NumberFormatError(QStringLiteral("'%1' is not a number (line %2)")
                                            .arg(quotedNumberText(toQString(word).toUpper()),
                                                 QString::number(m_blockFirstLine + index)));
        }
        switch (letter) {
        case u'X':
            table.aX[i] = CurPos.X = value;
            words.axis[0] = value;
            words.hasAxis[0] = true;
            noteReach(words, value);
            carriesCoordinate = true;
            break;
        case u'Y':
            table.aY[i] = CurPos.Y = value;
            words.axis[1] = value;
            words.hasAxis[1] = true;
            noteReach(words, value);
            carriesCoordinate = true;
            break;
        case u'Z':
            table.aZ[i] = CurPos.Z = value;
            words.axis[2] = value;
            words.hasAxis[2] = true;
            noteReach(words, value);
            carriesCoordinate = true;
            break;
        case u'I':
            table.aI[i] = CurPos.I = value;
            words.ijk[0] = value;
            words.hasIjk[0] = true;
            noteReach(words, value);
            carriesCoordinate = true;
            break;
        case u'J':
            table.aJ[i] = CurPos.J = value;
            words.ijk[1] = value;
            words.hasIjk[1] = true;
            noteReach(words, value);
            carriesCoordinate = true;
            break;
        case u'F':
            table.aF[i] = CurPos.F = value;
            break;
        case u'A':
            table.aA[i] = CurPos.A = value;
            words.axis[3] = value;
            words.hasAxis[3] = true;
            break;
        case u'K':
            words.ijk[2] = value;
            words.hasIjk[2] = true;
            noteReach(words, value);
            break;
        case u'R':
            words.r = value;
            words.hasR = true;
            noteReach(words, value);
            break;
        case u'Q':
            words.q = value;
            words.hasQ = true;
            break;
        case u'L':
            words.l = value;
            words.hasL = true;
            break;
        case u'M':
            words.addM(value);
            break;
        case u'G': {
            const double g = std::trunc(value);
            // The table keeps 16 bits; a G number beyond them is none the drawing knows anyway.
            table.aG[i] = static_cast<int16_t>(std::clamp(g, double(std::numeric_limits<int16_t>::min()),
                                                          double(std::numeric_limits<int16_t>::max())));
            CurPos.G = g;
            words.addG(value);
            if (index < UnitSwitchLines)
                switchUnits(table.aG[i]);
            break;
        }
        default:
            break; // N, S, T, O, P, %: read, then ignored
        }
    }
    if (words.mayBeBeyondReach) [[unlikely]]
        refuseCoordinatesBeyondReach(m_blockFirstLine + index);
    const PathInterpreter::Position start = m_interpreter.position();
    m_interpreter.execute(words, m_path->moves[i]);
    if (!m_interpreter.moreMoves().empty()) [[unlikely]]
        m_path->more.insert(m_path->more.end(), m_interpreter.moreMoves().begin(),
                            m_interpreter.moreMoves().end());
    // What the transforms read of the line, kept only while one is wired: the plain reading of a
    // million-line job does without.
    if (m_transforms) {
        m_lineStart = start;
        m_lineIsMotion = m_interpreter.lineIsMotion();
        for (std::size_t a = 0; a < 4; ++a)
            m_axisKnown[a] = m_axisKnown[a] || words.hasAxis[a];
    }
    if (m_path->moves[i].kind == PathMove::Kind::Arc) [[unlikely]]
        widenByArc(start, m_path->moves[i]);

    // The picture is fitted, and the material sized, to where the machine goes: a relative move,
    // or a drilling cycle's holes, lie where the controller takes them, not where their words
    // would read as positions.
    // A move in the machine's own frame (a post's G53 retract, G28 home) is the machine's, not
    // the job's: the material is not sized by it.
    const bool jobMove = !m_interpreter.lineInMachineFrame();
    if (!m_interpreter.moreMoves().empty() && jobMove) [[unlikely]] {
        for (const PathMove &move : m_interpreter.moreMoves())
            widenTo(move.end);
    }
    if ((carriesCoordinate || m_interpreter.lineIsMotion()) && jobMove) {
        widenTo(m_interpreter.position());
        // An arc may bulge beyond its end points; widen around its start by half the chord.
        if (index > 0 && CurPos.J != 0 && table.aJ[i - 1] != 0) {
            const double px = table.aX[i - 1];
            const double py = table.aY[i - 1];
            const double margin = TUtils::Distance2d(px, py, CurPos.X, CurPos.Y) / 2;
            findGCodeLimits(0, px, margin);
            findGCodeLimits(1, py, margin);
        }
    }
}

template <class Ch>
void GCodeReader::readPathWordsAfterComment(std::basic_string_view<Ch> text, char16_t separator) {
    const auto isBlank = [](Ch c) { return c == Ch(' ') || c == Ch('\t') || c == Ch('\r'); };
    std::size_t p = 0;
    const std::size_t n = text.size();
    while (p < n) {
        const Ch c = text[p];
        if (isBlank(c) || c == Ch('%') || c == Ch('/')) {
            ++p;
            continue;
        }
        if (c == Ch(';'))
            return;
        if (c == Ch('(')) {
            // Comments may nest; an unclosed one ends the line.
            int depth = 0;
            for (; p < n; ++p) {
                depth += text[p] == Ch('(') ? 1 : text[p] == Ch(')') ? -1 : 0;
                if (depth == 0)
                    break;
            }
            if (p == n)
                return;
            ++p;
            continue;
        }
        const char16_t letter = upper(c);
        if (letter < u'A' || letter > u'Z')
            return;
        ++p;
        while (p < n && isBlank(text[p]))
            ++p;
        const std::size_t start = p;
        while (p < n && (text[p] == Ch('-') || text[p] == Ch('+') || text[p] == Ch('.') ||
                         (text[p] >= Ch('0') && text[p] <= Ch('9'))))
            ++p;
        const std::optional<double> number =
            p > start ? NumberText::readDecimal(text.substr(start, p - start), separator) : std::nullopt;
        // A word the controller cannot read either: the path reads no further.
        if (!number)
            return;
        addPathWord(letter, *number);
    }
}

void GCodeReader::addPathWord(char16_t letter, double value) {
    PathWords &words = m_words;
    if (letter != u'A')
        noteReach(words, value);
    switch (letter) {
    case u'X':
    case u'Y':
    case u'Z':
        words.axis[static_cast<std::size_t>(letter - u'X')] = value;
        words.hasAxis[static_cast<std::size_t>(letter - u'X')] = true;
        break;
    case u'A':
        words.axis[3] = value;
        words.hasAxis[3] = true;
        break;
    case u'I':
    case u'J':
    case u'K':
        words.ijk[static_cast<std::size_t>(letter - u'I')] = value;
        words.hasIjk[static_cast<std::size_t>(letter - u'I')] = true;
        break;
    case u'R':
        words.r = value;
        words.hasR = true;
        break;
    // A drilling cycle's peck depth and repeat count.
    case u'Q':
        words.q = value;
        words.hasQ = true;
        break;
    case u'L':
        words.l = value;
        words.hasL = true;
        break;
    case u'G':
        words.addG(value);
        break;
    case u'M':
        words.addM(value);
        break;
    default:
        break;
    }
}

void GCodeReader::refuseCoordinatesBeyondReach(int fileLine) const {
    const PathWords &words = m_words;
    // The line's own G20/G21 applies to all its words, wherever it stands, as the controller reads.
    double unit = m_interpreter.fileUnitMm();
    for (int k = 0; k < words.gCount; ++k) {
        const int g = words.gCodes[static_cast<std::size_t>(k)];
        unit = g == 200 ? 25.4 : g == 210 ? 1.0 : unit;
    }
    const auto check = [&](bool has, char16_t letter, double value) {
        if (has && !(std::abs(value * unit) <= ReachMm))
            throw NumberFormatError(
                QStringLiteral("%1%2 lies beyond the reach of any machine (at most %3 mm) (line %4)")
                    .arg(QChar(letter))
                    .arg(value, 0, 'g', 10)
                    .arg(ReachMm, 0, 'f', 0)
                    .arg(fileLine));
    };
    for (std::size_t a = 0; a < 3; ++a) {
        check(words.hasAxis[a], static_cast<char16_t>(u'X' + a), words.axis[a]);
        check(words.hasIjk[a], static_cast<char16_t>(u'I' + a), words.ijk[a]);
    }
    check(words.hasR, u'R', words.r);
}

void GCodeReader::switchUnits(int gNumber) {
    if (gNumber == 20 && m_kvx.UnitSize != UsInches) {
        m_unitSwitched = true;
        m_kvx.UnitSize = UsInches;
        qCInfo(lcGCode) << "file switches the display unit to inches";
        if (m_updateUnits) {
            settleText();
            m_updateUnits();
        }
    } else if (gNumber == 21 && m_kvx.UnitSize != EuMillimeter) {
        m_unitSwitched = true;
        m_kvx.UnitSize = EuMillimeter;
        qCInfo(lcGCode) << "file switches the display unit to millimetres";
        if (m_updateUnits) {
            settleText();
            m_updateUnits();
        }
    }
}

void GCodeReader::widenByArc(const PathInterpreter::Position &start, const PathMove &move) {
    // The picture is fitted to the extents of the coordinate words, but an arc bulges past its
    // ends: a slot's rounded end at X120 reaches X135. Fit what the controller will cut, so no
    // part of the path falls off the picture.
    const double unit = m_interpreter.fileUnitMm();
    const std::array<double, 3> wordEnd{move.end[0] / unit, move.end[1] / unit, move.end[2] / unit};
    // Most arcs of a long job lie well inside what the job already spans: when the whole circle
    // does, the exact sweep (two arc tangents) is not needed. Only the picture's X and Y count.
    {
        const int u = move.plane == 18 ? 2 : move.plane == 19 ? 1 : 0;
        const int v = move.plane == 18 ? 0 : move.plane == 19 ? 2 : 1;
        const auto U = static_cast<std::size_t>(u), V = static_cast<std::size_t>(v);
        const double du0 = start[U] - move.centreU, dv0 = start[V] - move.centreV;
        const double du1 = move.end[U] - move.centreU, dv1 = move.end[V] - move.centreV;
        const double reach = std::sqrt(std::max(du0 * du0 + dv0 * dv0, du1 * du1 + dv1 * dv1));
        const auto circleInside = [&](int axis, double centre) {
            if (axis > 1)
                return true;
            const auto a = static_cast<std::size_t>(axis);
            const double low = wordEnd[a] + (centre - reach - move.end[a]) / unit;
            const double high = wordEnd[a] + (centre + reach - move.end[a]) / unit;
            return low >= CurPos.MinTravel[a] && high <= CurPos.MaxTravel[a];
        };
        if (circleInside(u, move.centreU) && circleInside(v, move.centreV))
            return;
    }
    const PathArc arc = PathInterpreter::arcOf(start, move);
    const double radius = std::max(arc.r0, arc.r1);
    if (!(radius > 0) || !std::isfinite(radius))
        return;
    const auto widen = [&](int axis, double centre, double direction) {
        if (axis > 1)
            return; // only X and Y frame the picture
        const auto a = static_cast<std::size_t>(axis);
        const double extreme = centre + direction * radius;
        const double inFileUnits = wordEnd[a] + (extreme - move.end[a]) / unit;
        // The travel extents frame the picture and its size; the cut extents stay the words'.
        if (inFileUnits > 0 && inFileUnits > CurPos.MaxTravel[a])
            CurPos.MaxTravel[a] = inFileUnits;
        if (inFileUnits < CurPos.MinTravel[a])
            CurPos.MinTravel[a] = inFileUnits;
    };
    // The arc passes an axis' extreme where its angle crosses a multiple of a quarter turn.
    const double low = std::min(arc.a0, arc.a0 + arc.sweep);
    const double high = std::max(arc.a0, arc.a0 + arc.sweep);
    const double quarter = std::numbers::pi / 2;
    for (double k = std::ceil(low / quarter); k * quarter <= high && k - std::ceil(low / quarter) < 8; ++k) {
        switch (static_cast<int>(std::fmod(std::fmod(k, 4) + 4, 4))) {
        case 0:
            widen(arc.u, arc.cu, 1);
            break;
        case 1:
            widen(arc.v, arc.cv, 1);
            break;
        case 2:
            widen(arc.u, arc.cu, -1);
            break;
        default:
            widen(arc.v, arc.cv, -1);
            break;
        }
    }
}

void GCodeReader::widenTo(const PathInterpreter::Position &position) {
    // In the file's unit, as the words were.
    const double unit = m_interpreter.fileUnitMm();
    for (std::size_t a = 0; a < 3; ++a)
        widenLimits(CurPos, a, position[a] / unit, 0);
}

void GCodeReader::findGCodeLimits(int axis, double value, double margin) {
    widenLimits(CurPos, static_cast<std::size_t>(axis), value, margin);
}

double GCodeReader::headerNumber(const QString &text) const {
    try {
        return getDouble(text, QStringLiteral("0"));
    } catch (const NumberFormatError &e) {
        if (m_currentHeaderLine > 0)
            throw NumberFormatError(e.message() + QStringLiteral(" (line %1)").arg(m_currentHeaderLine));
        throw;
    }
}

void GCodeReader::ProcessGCodeHeader(const QString &line) {
    try {
        // Positions are 1-based as the post-processor's layout is described.
        const qsizetype a = line.indexOf(QLatin1String("( X=")) + 1;
        if (a > 0) {
            const qsizetype b = line.indexOf(QLatin1String(", Y= ")) + 1;
            OriginX = headerNumber(mid(line, a + 4, b - a - 4).trimmed());
            const qsizetype c = line.indexOf(QLatin1String(", Y=")) + 1;
            if (c > 0) {
                const qsizetype d = line.indexOf(QLatin1String(", Z= ")) + 1;
                OriginY = headerNumber(mid(line, c + 4, d - c - 4).trimmed());
            }
        }
        const qsizetype b = line.indexOf(QLatin1String("( XY Origin for Material = ")) + 1;
        if (b > 0)
            Origin = mid(line, b + 27, 20).remove(u')');
        const qsizetype c = line.indexOf(QLatin1String("Cylinder Dia = ")) + 1;
        if (c > 0)
            Dia = headerNumber(mid(line, c + 15, 10).remove(u')'));
    } catch (...) {
        PrefixedError::rethrow(ProcessFilePrefix);
    }
}
