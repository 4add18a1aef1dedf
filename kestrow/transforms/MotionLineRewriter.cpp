#include "transforms/MotionLineRewriter.h"

#include "gcode/NumberText.h"

#include <QStringList>

#include <cmath>

namespace {

// One word of a line as written: its letter (upper case) and number text.
struct Word {
    QChar letter;
    QString number;
};

struct SplitLine {
    bool blockDelete = false;
    QList<Word> words;
    QStringList comments;
    // What could not be read as words (the reader stopped there too): kept as it stands.
    QString rest;
};

bool isNumberChar(QChar c) {
    return c.isDigit() || c == u'-' || c == u'+' || NumberText::isDecimalMark(c.unicode());
}

SplitLine split(const QString &text) {
    SplitLine out;
    const qsizetype n = text.size();
    qsizetype p = 0;
    const auto skipBlanks = [&] {
        while (p < n && (text[p] == u' ' || text[p] == u'\t' || text[p] == u'\r'))
            ++p;
    };
    skipBlanks();
    if (p < n && text[p] == u'/') {
        out.blockDelete = true;
        ++p;
    }
    while (true) {
        skipBlanks();
        if (p >= n)
            break;
        const QChar c = text[p];
        if (c == u'(') {
            const qsizetype from = p;
            int depth = 0;
            for (; p < n; ++p) {
                depth += text[p] == u'(' ? 1 : text[p] == u')' ? -1 : 0;
                if (depth == 0)
                    break;
            }
            // An unclosed comment runs to the line's end.
            p = std::min(p + 1, n);
            out.comments << text.mid(from, p - from);
            continue;
        }
        if (c == u';') {
            out.comments << text.mid(p);
            break;
        }
        if (!c.isLetter() || c.unicode() > 127) {
            out.rest = text.mid(p);
            break;
        }
        ++p;
        skipBlanks();
        const qsizetype from = p;
        while (p < n && isNumberChar(text[p]))
            ++p;
        out.words.append({c.toUpper(), text.mid(from, p - from)});
    }
    return out;
}

bool isAxis(QChar letter) {
    return letter == u'X' || letter == u'Y' || letter == u'Z' || letter == u'A';
}

int axisIndex(QChar letter) {
    return letter == u'A' ? 3 : letter.unicode() - u'X';
}

bool isArcWord(QChar letter) {
    return letter == u'I' || letter == u'J' || letter == u'K' || letter == u'R';
}

// G0 to G3 (in any spelling: G1, G01, G1.0): the motion word the rewriter writes itself.
bool isMotionCode(const Word &word) {
    if (word.letter != u'G')
        return false;
    bool ok = false;
    const double g = QString(word.number).replace(u',', u'.').toDouble(&ok);
    return ok && (g == 0 || g == 1 || g == 2 || g == 3);
}

} // namespace

MotionLineRewriter::MotionLineRewriter(std::array<bool, 4> changedAxes, PointMap map)
    : m_changed(changedAxes)
    , m_map(std::move(map)) {}

QString MotionLineRewriter::rewrite(const MotionLine &line) const {
    const SplitLine source = split(line.text);
    std::array<bool, 4> onLine{};
    for (const Word &w : source.words)
        if (isAxis(w.letter))
            onLine[static_cast<std::size_t>(axisIndex(w.letter))] = true;

    const Position end = m_map(line.end);
    const Position start = line.absolute ? line.start : m_map(line.start);

    QStringList out;
    for (const Word &w : source.words)
        if (w.letter == u'N')
            out << QStringLiteral("N") + w.number;
    for (const Word &w : source.words)
        if (w.letter == u'G' && !isMotionCode(w))
            out << QStringLiteral("G") + w.number;
    out << QStringLiteral("G0") + QString::number(line.motion);

    for (std::size_t a = 0; a < 4; ++a) {
        if (!onLine[a] && !(m_changed[a] && line.known[a]))
            continue;
        const double unit = a == 3 ? 1.0 : line.unitMm;
        const double value = line.absolute ? (end[a] - line.offset[a]) / unit : (end[a] - start[a]) / unit;
        out << QChar(a == 3 ? u'A' : char16_t(u'X' + a)) + getGCodeFormat(value);
    }
    // The arc's centre (relative to its start) and radius are unchanged by a shift along Z.
    if (line.motion >= 2) {
        if (line.hasR) {
            out << QStringLiteral("R") + getGCodeFormat(line.r);
        } else {
            static constexpr char16_t names[] = u"IJK";
            for (std::size_t k = 0; k < 3; ++k)
                if (line.hasIjk[k])
                    out << QChar(names[k]) + getGCodeFormat(line.ijk[k]);
        }
    }
    for (const Word &w : source.words) {
        if (w.letter == u'N' || w.letter == u'G' || isAxis(w.letter))
            continue;
        // Arc words were written above; on a straight move they mean nothing and are kept as read.
        if (isArcWord(w.letter) && line.motion >= 2)
            continue;
        out << QString(w.letter) + w.number;
    }
    out += source.comments;
    if (!source.rest.isEmpty())
        out << source.rest;
    QString result = out.join(u' ');
    if (source.blockDelete)
        result.prepend(u'/');
    return result;
}
