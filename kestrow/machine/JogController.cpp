/*
 * ButtonRows is read by casting a JogButton to an index, so its twelve rows must stay in the
 * enum's order. panelShown reads the panel's visible property through a QPointer. stepValue parses
 * typed steps in the default locale. degreesPerSecond turns a surface speed into a rotation rate.
 */
#include "machine/JogController.h"

#include "gcode/NumberFormatError.h"

#include <QLocale>
#include <QVariant>

#include <numbers>

namespace {

// Indexed by JogButton.
constexpr std::array<JogController::ButtonRow, 12> ButtonRows{{
    {0, false, false, +1, 0},
    {0, true, false, -1, 0},
    {1, false, false, +1, 0},
    {1, true, false, -1, 0},
    {2, false, false, +1, 0},
    {2, true, false, -1, 0},
    {3, false, false, +1, 0},
    {3, true, false, -1, 0},
    {JogController::AxisXY, false, false, +1, +1},
    {JogController::AxisXY, false, true, +1, -1},
    {JogController::AxisXY, true, false, -1, +1},
    {JogController::AxisXY, true, true, -1, -1},
}};

} // namespace

bool JogController::panelShown() const {
    // The panel is a widget; its "visible" property says whether it is on the screen, without
    // this logic depending on the widget classes.
    return panel && panel->property("visible").toBool();
}

const JogController::ButtonRow &JogController::row(JogButton button) {
    return ButtonRows[static_cast<size_t>(button)];
}

double JogController::stepValue(const QString &text) {
    bool ok = false;
    // Leading and trailing spaces are dropped first; "1,5" parses only where the default locale
    // uses a decimal comma.
    const double value = QLocale().toDouble(text.trimmed(), &ok);
    if (!ok)
        throw NumberFormatError(QLatin1Char('\'') + text +
                                QStringLiteral("' is not a valid floating point value"));
    return value;
}

double JogController::degreesPerSecond(double millimetresPerSecond, double jogDiameter) {
    // Divides by the circumference πd, so 100 mm/s at a 100 mm diameter gives 36000 / 314.16,
    // about 114.6 degrees per second.
    return millimetresPerSecond * 360.0 / (std::numbers::pi * jogDiameter);
}
