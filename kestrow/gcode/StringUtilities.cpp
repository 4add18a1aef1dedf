/*
 * Swallows keys that would stop a number field's text from being a number, and cuts 1-based
 * substrings. Both public key filters hand the text, selection and key to one shared filter, which
 * differ only in whether a minus sign may pass.
 */
#include "gcode/StringUtilities.h"

#include "gcode/NumberText.h"

#include <algorithm>

namespace {

enum class Sign { Allowed, Refused };

constexpr char16_t Enter = 13;

void filterKey(QString text, const QString &selText, int selStart, QChar &key, Sign sign) {
    // The selection is what the key replaces, so it no longer counts against the key.
    if (!selText.isEmpty())
        text.remove(selText, Qt::CaseInsensitive);
    const QChar separator(localeDecimalSeparator());
    if (key >= u'0' && key <= u'9')
        return;
    if (key == separator) {
        if (text.contains(separator))
            key = QChar(0);
        return;
    }
    // With two or more characters left, a minus is swallowed when the caret is past the start or a
    // minus is already there; shorter text always takes it.
    if (sign == Sign::Allowed && key == u'-') {
        if (text.size() > 1 && (selStart > 0 || text.contains(u'-')))
            key = QChar(0);
        return;
    }
    if (key.unicode() == Enter)
        return;
    // Control keys such as backspace, and DEL, pass; any other printable key, including a refused
    // minus, is swallowed.
    if (key.unicode() >= 32 && key.unicode() != 127)
        key = QChar(0);
}

} // namespace

void KeyPressForFloatNeg(const QString &Text, const QString &SelText, int SelStart, QChar &Key) {
    filterKey(Text, SelText, SelStart, Key, Sign::Allowed);
}

void KeyPressForFloatPos(const QString &Text, const QString &SelText, int SelStart, QChar &Key) {
    filterKey(Text, SelText, SelStart, Key, Sign::Refused);
}

QString subStr(const QString &s, int start, int count) {
    if (start < 1)
        start = 1;
    if (start > s.size())
        return {};
    const qsizetype from = start - 1;
    // For example, subStr("abcdef", 2, 3) gives from 1 and length min(3, 5) = 3, so "bcd".
    const qsizetype length = count <= 0 ? s.size() - from : std::min<qsizetype>(count, s.size() - from);
    return s.mid(from, length).trimmed();
}
