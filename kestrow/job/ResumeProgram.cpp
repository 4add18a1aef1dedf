/*
 * Builds the program that resumes a job at a chosen line. readLines splits the job file into
 * lines. stateBefore scans the lines before the resume line for the modal words in force, and for
 * anything that makes resuming unsafe. preamble writes that state as one or two lines. workingFile
 * refuses the unsafe cases and joins the preamble to the job from the resume line on.
 */
#include "job/ResumeProgram.h"

#include "rs274/Interpreter.h"
#include "core/RegularFile.h"

#include "core/Exceptions.h"

#include <QFile>

#include <cctype>
#include <cmath>
#include <cstdlib>

namespace {

// Calls `word(letter, value)` for each word of `line`, comments and a block delete left out.
template <class F> void forEachWord(const QByteArray &line, F word) {
    const char *p = line.constData();
    const char *const end = p + line.size();
    // Leading blanks are skipped first, so a block delete is seen only as the first visible
    // character; the '/' is dropped and the rest of the line is still read.
    while (p < end && (*p == ' ' || *p == '\t'))
        ++p;
    if (p < end && *p == '/')
        ++p;
    while (p < end) {
        const char c = *p;
        if (c == ';')
            return;
        // A parenthesised comment is skipped through its ')'; an unclosed one swallows the rest of
        // the line.
        if (c == '(') {
            while (p < end && *p != ')')
                ++p;
            if (p < end)
                ++p;
            continue;
        }
        if (!std::isalpha(static_cast<unsigned char>(c))) {
            ++p;
            continue;
        }
        const char letter = char(std::toupper(static_cast<unsigned char>(c)));
        ++p;
        while (p < end && (*p == ' ' || *p == '\t'))
            ++p;
        const char *start = p;
        if (p < end && (*p == '+' || *p == '-'))
            ++p;
        while (p < end && (std::isdigit(static_cast<unsigned char>(*p)) || *p == '.' || *p == ' '))
            ++p;
        QByteArray number(start, p - start);
        number.replace(' ', QByteArray());
        bool ok = false;
        const double value = number.toDouble(&ok);
        if (ok)
            word(letter, value);
    }
}

// Scales a code by ten so decimal codes compare as integers: 90.1 gives 901 and 81 gives 810;
// rounding absorbs the floating error in 90.1 * 10.
int tenths(double value) {
    return int(std::lround(value * 10));
}

// Four decimals with trailing zeros and a bare point removed: 12.5 becomes "12.5000", then "12.5",
// and 3 becomes "3".
QByteArray number(double value) {
    QByteArray text = QByteArray::number(value, 'f', 4);
    while (text.endsWith('0'))
        text.chop(1);
    if (text.endsWith('.'))
        text.chop(1);
    return text;
}

} // namespace

// Reads only the lines before `line`, capped at the job's length; a later word overrides an
// earlier one, so the result is the modal state in force when `line` starts.
ResumeProgram::State ResumeProgram::stateBefore(const QList<QByteArray> &lines, int line) {
    State s;
    const int last = std::min<int>(line, int(lines.size()));
    for (int i = 0; i < last; ++i) {
        forEachWord(lines[i], [&](char letter, double value) {
            switch (letter) {
            case 'G':
                // A whole-numbered canned cycle sets cycleLine only when no series is open, so the
                // series' first line is kept; lines of bare coordinates leave it open until G80 or
                // G0 to G3 closes it.
                if (const int code = tenths(value);
                    code % 10 == 0 && rs274::Interpreter::isCannedCycle(code / 10)) {
                    if (s.cycleLine < 0)
                        s.cycleLine = i;
                    break;
                }
                switch (tenths(value)) {
                case 800:
                    s.cycleLine = -1;
                    break;
                case 980:
                    s.retractToR = false;
                    break;
                case 990:
                    s.retractToR = true;
                    break;
                case 0:
                    s.cycleLine = -1;
                    s.motion = 0;
                    break;
                case 10:
                    s.cycleLine = -1;
                    s.motion = 1;
                    break;
                case 20:
                    s.cycleLine = -1;
                    s.motion = 2;
                    break;
                case 30:
                    s.cycleLine = -1;
                    s.motion = 3;
                    break;
                case 170:
                    s.plane = 17;
                    break;
                case 180:
                    s.plane = 18;
                    break;
                case 190:
                    s.plane = 19;
                    break;
                case 200:
                    s.inches = true;
                    break;
                case 210:
                    s.inches = false;
                    break;
                case 900:
                    s.absolute = true;
                    break;
                case 910:
                    s.absolute = false;
                    break;
                case 901:
                    s.arcCentresAbsolute = true;
                    break;
                case 911:
                    s.arcCentresAbsolute = false;
                    break;
                // The first G92 is kept and nothing clears it, so any offset before `line` blocks
                // resuming.
                case 920:
                    if (s.offsetLine < 0)
                        s.offsetLine = i;
                    break;
                default:
                    break;
                }
                break;
            case 'M':
                switch (tenths(value)) {
                // M2 or M30 marks where the job ends; the first one counts.
                case 20:
                case 300:
                    if (s.endLine < 0)
                        s.endLine = i;
                    break;
                case 30:
                    s.spindle = 3;
                    break;
                case 40:
                    s.spindle = 4;
                    break;
                case 50:
                    s.spindle = 5;
                    break;
                case 70:
                    s.mist = true;
                    break;
                case 80:
                    s.flood = true;
                    break;
                case 90:
                    s.mist = s.flood = false;
                    break;
                default:
                    break;
                }
                break;
            // The last F and S seen are kept; never given before `line`, they stay unset and the
            // preamble leaves them out.
            case 'F':
                s.feed = value;
                break;
            case 'S':
                s.speed = value;
                break;
            default:
                break;
            }
        });
    }
    return s;
}

// Example: millimetres, absolute, G91.1, plane 17, G98, G1, F1200, S18000, M3, no coolant and
// start (10, 20, 5, 0) give "G21 G90 G91.1 G17 G1 F1200 S18000 M3 X10 Y20 Z5".
QList<QByteArray> ResumeProgram::preamble(const State &s, const std::optional<Point> &start) {
    QByteArray text = s.inches ? "G20" : "G21";
    // The start point is absolute whatever the job's own mode; a relative job returns to it after.
    text += s.absolute || start ? " G90" : " G91";
    text += s.arcCentresAbsolute ? " G90.1" : " G91.1";
    text += " G" + QByteArray::number(s.plane);
    if (s.retractToR)
        text += " G99";
    // An arc needs its own centre words on the line it moves on: only a straight mode carries over.
    if (s.motion == 0 || s.motion == 1)
        text += " G" + QByteArray::number(s.motion);
    if (s.feed)
        text += " F" + number(*s.feed);
    if (s.speed)
        text += " S" + number(*s.speed);
    text += " M" + QByteArray::number(s.spindle);
    if (s.mist)
        text += " M7";
    if (s.flood)
        text += " M8";
    if (start) {
        text += " X" + number((*start)[0]) + " Y" + number((*start)[1]) + " Z" + number((*start)[2]);
        if ((*start)[3] != 0)
            text += " A" + number((*start)[3]);
        if (!s.absolute)
            return {text, "G91"};
    }
    return {text};
}

QByteArray ResumeProgram::workingFile(const QList<QByteArray> &lines, int line,
                                      const std::optional<Point> &start) {
    // `line` counts from zero; the messages show it counting from one.
    if (line < 0 || line >= lines.size())
        throw Exception(
            QStringLiteral("Line %1 is not in the job: it has %2 lines.").arg(line + 1).arg(lines.size()));
    const State s = stateBefore(lines, line);
    if (s.endLine >= 0)
        throw Exception(QStringLiteral("The job ends on line %1, before line %2: there is nothing to resume.")
                            .arg(s.endLine + 1)
                            .arg(line + 1));
    // A hole's words are spread over the lines of its series (R, Z, Q and the cycle itself stay
    // from the line that began it): resumed alone, the line would move without drilling.
    if (s.cycleLine >= 0)
        throw Exception(QStringLiteral("Line %1 is one of the drilling cycles that begin on line %2: resume "
                                       "from line %2 to drill the rest of them.")
                            .arg(line + 1)
                            .arg(s.cycleLine + 1));
    if (s.offsetLine >= 0)
        throw Exception(
            QStringLiteral("The job shifts its coordinates with G92 on line %1, before line %2; it "
                           "cannot be resumed safely. Run it from the start.")
                .arg(s.offsetLine + 1)
                .arg(line + 1));
    QByteArray text;
    if (line > 0) {
        const QList<QByteArray> before = preamble(s, start);
        // The preamble must fit in the lines above `line`: a relative job with a start point needs
        // two, so resuming at index 1 fails.
        if (before.size() > line)
            throw Exception(
                QStringLiteral("Line %1 is too near the start of a relative job to resume there. Run it "
                               "from the start.")
                    .arg(line + 1));
        text.reserve(line + 120);
        // Blank lines pad the front so the preamble ends just above `line` and each job line keeps
        // its number: at index 10 with one preamble line, nine blanks, then the preamble at index
        // 9.
        text.append(line - before.size(), '\n');
        for (const QByteArray &l : before)
            text += l + '\n';
    }
    for (qsizetype i = line; i < lines.size(); ++i)
        text += lines[i] + '\n';
    return text;
}

QList<QByteArray> ResumeProgram::readLines(const QString &path) {
    QFile file(path);
    if (const QString why = RegularFile::openForReading(file); !why.isEmpty())
        throw Exception(QStringLiteral("Could not read ") + path + QStringLiteral(": ") + why);
    // A final newline leaves an empty last item, which is dropped; CRLF endings lose their '\r'.
    // An empty file gives an empty list.
    QList<QByteArray> lines = file.readAll().split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (QByteArray &l : lines)
        if (l.endsWith('\r'))
            l.chop(1);
    return lines;
}
