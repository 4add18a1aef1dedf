#include "gcode/NumberText.h"

#include "gcode/NumberFormatError.h"

#include <QLocale>

#include <charconv>

char16_t localeDecimalSeparator() {
    const QString point = QLocale().decimalPoint();
    return point.size() == 1 ? point.front().unicode() : u'.';
}

QString getRegionValue(const QString &s, const QString &defaultText) {
    QString text = s.trimmed();
    if (text.isEmpty())
        return defaultText;
    QChar mark;
    bool prefixZero = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'-' || (c >= u'0' && c <= u'9'))
            continue;
        if (NumberText::isDecimalMark(c.unicode())) {
            mark = c;
            prefixZero = i == 0;
            break;
        }
    }
    const QChar separator(localeDecimalSeparator());
    if (!mark.isNull() && mark != separator)
        text.replace(mark, separator);
    if (prefixZero)
        text.prepend(u'0');
    return text;
}

double getDouble(const QString &s, const QString &defaultText) {
    // A default written with the other separator must not fail where the operator typed nothing.
    const QString region =
        s.trimmed().isEmpty() ? getRegionValue(defaultText, defaultText) : getRegionValue(s, defaultText);
    const char16_t separator = localeDecimalSeparator();
    // The region text carries the locale's separator; read it strictly in the locale's terms.
    const QString trimmedText = region.trimmed();
    std::string plain;
    plain.reserve(static_cast<std::size_t>(trimmedText.size()));
    bool valid = !trimmedText.isEmpty();
    for (QChar c : trimmedText) {
        if (c.unicode() == separator)
            plain.push_back('.');
        else if (c == u'.' || c.unicode() >= 0x80)
            valid = false;
        else
            plain.push_back(static_cast<char>(c.unicode()));
    }
    std::optional<double> value;
    if (valid)
        value = NumberText::parsePlain(plain.data(), plain.data() + plain.size());
    if (!value)
        throw NumberFormatError(QStringLiteral("'%1' is not a number").arg(quotedNumberText(s.trimmed())));
    return *value;
}

QString quotedNumberText(const QString &word) {
    // A message box holding a whole run of digits (or a binary line) hides the line number after it.
    constexpr qsizetype MaxQuoted = 40;
    if (word.size() <= MaxQuoted)
        return word;
    qsizetype cut = MaxQuoted;
    // Never split a surrogate pair.
    if (word.at(cut - 1).isHighSurrogate())
        --cut;
    return word.left(cut) + QChar(0x2026);
}

QString getGCodeFormat(double x) {
    // to_chars, not printf: the C locale follows the operator's setting once Qt has started.
    char buffer[400];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::fixed, 4);
    if (ec != std::errc())
        return QString::number(x, 'f', 4);
    const int n = static_cast<int>(end - buffer);
    // A value that rounds to zero would otherwise come out as "-0.0000" in rewritten G-code.
    if (std::string_view(buffer, static_cast<std::size_t>(n)) == "-0.0000")
        return QStringLiteral("0.0000");
    return QString::fromLatin1(buffer, n);
}
