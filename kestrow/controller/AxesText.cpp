/*
 * Parses space-separated axis words such as "Z=0.25" into a TAxes; any malformed or unparsable
 * word rejects the whole text.
 */
#include "controller/AxesText.h"

#include "core/Exceptions.h"
#include "gcode/NumberText.h"

#include <QStringList>

std::optional<TAxes> parseAxesText(const QString &text) {
    TAxes axes{};
    std::array<bool, 4> seen{};
    for (const QString &word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const qsizetype equals = word.indexOf(QLatin1Char('='));
        // The first '=' must sit right after a single letter, so "X=1" passes while "XX=1" and
        // "X1" fail.
        if (equals != 1)
            return std::nullopt;
        const int axis = QStringLiteral("XYZA").indexOf(word.at(0).toUpper());
        if (axis < 0)
            return std::nullopt;
        try {
            axes[axis] = getDouble(word.mid(2), QStringLiteral("0"));
        } catch (const Exception &) {
            return std::nullopt;
        }
        seen[axis] = true;
    }
    // A repeated letter keeps its last value; A may be absent and stays 0, but empty text fails
    // here.
    if (!seen[0] || !seen[1] || !seen[2])
        return std::nullopt;
    return axes;
}
