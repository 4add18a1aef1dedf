/*
 * Holds the process-wide TKVX, created on first demand, and turns axis values into text that uses
 * the locale's decimal separator.
 */
#include "gcode/KVX.h"

#include "gcode/NumberText.h"

#include <charconv>

std::unique_ptr<TKVX> TKVX::s_global;

TKVX *TKVX::global() {
    return s_global.get();
}

// Until this runs, and again after releaseGlobal, global() returns null.
TKVX &TKVX::ensureGlobal() {
    if (!s_global)
        s_global = std::make_unique<TKVX>();
    return *s_global;
}

void TKVX::releaseGlobal() {
    s_global.reset();
}

QString TKVX::FormatAxis(double value, AxisText text) {
    char buffer[400];
    const int decimals = text == AxisText::Display ? 3 : 8;
    // to_chars writes '.' whatever the locale, which is why it is swapped for the locale's
    // separator below. For example, 1.5 as Display text becomes "1.500", or "1,500" where the
    // separator is a comma. When to_chars fails, QString::number produces the text instead.
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    QString result =
        ec == std::errc() ? QString::fromLatin1(buffer, end - buffer) : QString::number(value, 'f', decimals);
    const QChar separator(localeDecimalSeparator());
    if (separator != u'.')
        result.replace(u'.', separator);
    return result;
}

QString TKVX::FormatAxis(int AxisNumber, const TAxes &pPosition, AxisText text) const {
    double value = pPosition.at(static_cast<std::size_t>(AxisNumber));
    // The rotary axis is in degrees whatever the display unit.
    if (text == AxisText::Display && AxisNumber != 3)
        value /= UnitConversion;
    return FormatAxis(value, text);
}

QString TKVX::FormatXyz(const TAxes &parAxes, AxisText text) const {
    return QStringLiteral("X=") + FormatAxis(0, parAxes, text) + QStringLiteral(" Y=") +
           FormatAxis(1, parAxes, text) + QStringLiteral(" Z=") + FormatAxis(2, parAxes, text);
}

QString TKVX::FormatXyza(const TAxes &parAxes, AxisText text) const {
    QString result = FormatXyz(parAxes, text);
    // The A word is left out whenever the rotary axis is exactly zero.
    if (parAxes[3] != 0)
        result += QStringLiteral(" A=") + FormatAxis(3, parAxes, text);
    return result;
}
