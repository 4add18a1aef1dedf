/*
 * Answers questions about the job text by reading the file afresh on each call. forEachLine splits
 * the bytes into lines at LF, CR or CR LF, strips comments, upper-cases the words and hands each
 * line, up to a limit, to a visitor. toolChangeOn examines only its own line for an M6 and a T
 * number, and spindleOnBefore keeps the last spindle word before a line. A file that cannot be
 * read leaves each answer at its default.
 */
#include "job/RunProgramText.h"
#include "core/RegularFile.h"

#include <QFile>
#include <QRegularExpression>

namespace {

// The words of a line without its comments: "( … )" and everything after ";".
QString withoutComments(const QString &line) {
    QString words;
    words.reserve(line.size());
    // Characters inside parentheses are skipped, so a ';' there does not end the line; a '(' with
    // no ')' hides the rest of the line.
    bool inParenthesis = false;
    for (const QChar c : line) {
        if (inParenthesis) {
            inParenthesis = c != QLatin1Char(')');
            continue;
        }
        if (c == QLatin1Char('('))
            inParenthesis = true;
        else if (c == QLatin1Char(';'))
            break;
        else
            words.append(c.toUpper());
    }
    return words;
}

const QRegularExpression &spindleWord() {
    // Matches M3, M4 or M5 with optional spaces and leading zeros ("M03", "M 5"); the lookahead
    // rejects a following digit or point, so M30 and M3.5 do not count.
    static const QRegularExpression word(QStringLiteral("M\\s*0*([345])(?![0-9.])"));
    return word;
}

} // namespace

bool RunProgramText::forEachLine(int last, const std::function<void(int, const QString &)> &visit) const {
    QFile file(m_path);
    // A negative `last` reads nothing and reports failure, so spindleOnBefore(0, …) returns its
    // `atStart`. A non-empty answer from openForReading also counts as failure.
    if (last < 0 || !RegularFile::openForReading(file).isEmpty())
        return false;
    const QByteArray bytes = file.readAll();
    int line = 0;
    for (qsizetype start = 0; start <= bytes.size() && line <= last; ++line) {
        qsizetype end = start;
        while (end < bytes.size() && bytes[end] != '\n' && bytes[end] != '\r')
            ++end;
        visit(line, withoutComments(QString::fromUtf8(bytes.constData() + start, end - start)));
        // CR LF counts as one line end, while a lone CR or LF ends a line by itself, so "A\r\rB"
        // is three lines.
        if (end < bytes.size() && bytes[end] == '\r' && end + 1 < bytes.size() && bytes[end + 1] == '\n')
            ++end;
        start = end + 1;
    }
    return true;
}

std::optional<int> RunProgramText::toolChangeOn(int line) const {
    std::optional<int> tool;
    // Every line up to `line` is visited, but only `line` itself is examined.
    forEachLine(line, [&](int at, const QString &words) {
        if (at != line)
            return;
        static const QRegularExpression toolChange(QStringLiteral("M\\s*0*6(?![0-9.])"));
        if (!toolChange.match(words).hasMatch())
            return;
        static const QRegularExpression number(QStringLiteral("T\\s*(\\d+)"));
        const QRegularExpressionMatch found = number.match(words);
        // Only the first T word counts: "T2 M6" gives 2, and "M6" alone gives 0.
        tool = found.hasMatch() ? found.captured(1).toInt() : 0;
    });
    return tool;
}

bool RunProgramText::spindleOnBefore(int line, bool atStart) const {
    bool on = atStart;
    forEachLine(line - 1, [&](int, const QString &words) {
        auto it = spindleWord().globalMatch(words);
        // Each match overwrites `on`, so the last spindle word wins even within one line: "M3 M5"
        // leaves it off.
        while (it.hasNext())
            on = it.next().captured(1) != QLatin1String("5");
    });
    return on;
}
