/*
 * Word splitting: getEndPoint measures the first word, and MoveToNextGcode drops that many leading
 * characters.
 */
#include "gcode/Parser.h"

#include "gcode/NumberText.h"
#include "gcode/WordBoundary.h"

int TParser::getEndPoint(const QString &gCode) const {
    const std::u16string_view text(reinterpret_cast<const char16_t *>(gCode.constData()),
                                   static_cast<std::size_t>(gCode.size()));
    // The length counts from the first non-blank character, so leading blanks are not included.
    return static_cast<int>(WordBoundary::wordEnd(NumberText::trimmed(text)));
}

QString TParser::MoveToNextGcode(const QString &ss, int idx) const {
    const qsizetype count = ss.size() - idx;
    if (count <= 0)
        return {};
    return ss.right(count);
}
