#include "job/RunProgramText.h"

#include <QFile>
#include <QRegularExpression>

namespace {

// The words of a line without its comments: "( … )" and everything after ";".
QString withoutComments(const QString &line) {
    QString words;
    words.reserve(line.size());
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
    static const QRegularExpression word(QStringLiteral("M\\s*0*([345])(?![0-9.])"));
    return word;
}

} // namespace

RunProgramText::RunProgramText(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QString text = QString::fromUtf8(file.readAll());
    m_lines = text.split(QRegularExpression(QStringLiteral("\\r\\n|\\r|\\n")));
}

std::optional<int> RunProgramText::toolChangeOn(int line) const {
    if (line < 0 || line >= m_lines.size())
        return std::nullopt;
    const QString words = withoutComments(m_lines.at(line));
    static const QRegularExpression toolChange(QStringLiteral("M\\s*0*6(?![0-9.])"));
    if (!toolChange.match(words).hasMatch())
        return std::nullopt;
    static const QRegularExpression tool(QStringLiteral("T\\s*(\\d+)"));
    const QRegularExpressionMatch number = tool.match(words);
    return number.hasMatch() ? number.captured(1).toInt() : 0;
}

bool RunProgramText::spindleOnBefore(int line, bool atStart) const {
    bool on = atStart;
    const int end = std::min<int>(line, static_cast<int>(m_lines.size()));
    for (int i = 0; i < end; ++i) {
        const QString words = withoutComments(m_lines.at(i));
        auto it = spindleWord().globalMatch(words);
        while (it.hasNext())
            on = it.next().captured(1) != QLatin1String("5");
    }
    return on;
}
