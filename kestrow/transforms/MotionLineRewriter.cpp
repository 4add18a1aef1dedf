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

MotionLineRewriter::MotionLineRewriter(std::array<bool, 4> changedAxes, PointMap map, ArcsAcrossChanges arcs)
    : m_changed(changedAxes)
    , m_map(std::move(map))
    , m_arcs(arcs) {}

bool MotionLineRewriter::refitsArc(const MotionLine &line) const {
    if (m_arcs != ArcsAcrossChanges::Refitted || line.motion < 2 || line.move.kind != PathMove::Kind::Arc)
        return false;
    const PathArc arc = PathInterpreter::arcOf(line.start, line.move);
    return m_changed[static_cast<std::size_t>(arc.u)] || m_changed[static_cast<std::size_t>(arc.v)];
}

QStringList MotionLineRewriter::refittedCentre(const MotionLine &line) const {
    const PathArc arc = PathInterpreter::arcOf(line.start, line.move);
    const auto U = static_cast<std::size_t>(arc.u), V = static_cast<std::size_t>(arc.v);
    const Position s = m_map(line.start);
    const Position e = m_map(line.end);
    // The centre moves with the mean of its ends' moves, then onto the new chord's bisector: the
    // nearest point from which both ends are as far.
    double cu = line.move.centreU + ((s[U] - line.start[U]) + (e[U] - line.end[U])) / 2;
    double cv = line.move.centreV + ((s[V] - line.start[V]) + (e[V] - line.end[V])) / 2;
    const double du = e[U] - s[U], dv = e[V] - s[V];
    const double chord = std::hypot(du, dv);
    if (chord > 1e-9) {
        const double mu = (s[U] + e[U]) / 2, mv = (s[V] + e[V]) / 2;
        const double nu = -dv / chord, nv = du / chord;
        const double along = (cu - mu) * nu + (cv - mv) * nv;
        cu = mu + along * nu;
        cv = mv + along * nv;
    }
    QStringList words;
    const auto word = [&](std::size_t axis, double centre) {
        const double value = line.arcCentreAbsolute ? (centre - line.offset[axis]) / line.unitMm
                                                    : (centre - s[axis]) / line.unitMm;
        words << QChar(char16_t(u'I' + axis)) + getGCodeFormat(value);
    };
    // In the file's order of letters: I before J before K.
    if (U < V) {
        word(U, cu);
        word(V, cv);
    } else {
        word(V, cv);
        word(U, cu);
    }
    return words;
}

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
    if (refitsArc(line)) {
        out += refittedCentre(line);
    } else if (line.motion >= 2) {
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
