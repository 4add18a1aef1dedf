/*
 * Turns a configuration into the editor's box texts and back. of() keeps the exact values it
 * showed, and read() takes a value back whole when its box still holds the text shown, so an
 * untouched box loses none of the digits cut to six decimals. read() then refuses zeros, bad step
 * sizes, PWM outside 0 to 100 and anything problem() rejects, returning a Refusal in place of the
 * configuration.
 */
#include "settings/ConfigurationTexts.h"

#include "gcode/NumberFormatError.h"
#include "gcode/NumberText.h"

#include <cmath>
#include <limits>

namespace {
// Enough for a step size to a millionth of an inch; the stored record keeps every digit.
constexpr int ShownDecimals = 6;

// The sixteen numbers of a configuration in the editor's order, to read and to write.
template <class Configuration, class Visit> void eachNumber(Configuration &c, Visit visit) {
    // Templated so one field list serves both the read-only walk in of() and the assigning walk in
    // read(); box indexes rest on this order.
    for (auto &v : c.StepSizes)
        visit(v);
    for (auto &v : c.MaxVelocities)
        visit(v);
    for (auto &v : c.MaxAccelerations)
        visit(v);
    visit(c.AJogDiameter);
    visit(c.MaxVelocity);
    visit(c.MaxAcceleration);
    visit(c.JogAccelerationPercent);
}

template <class Configuration, class Visit> void eachInteger(Configuration &c, Visit visit) {
    visit(c.SpindleRpmMin);
    visit(c.SpindleRpmMax);
    visit(c.PwmMin);
    visit(c.PwmMax);
}

} // namespace

// Example: 314.96062992125985 becomes 314.960630, then 314.96063; 2 becomes 2; -0.0000001 rounds
// to -0.000000 and ends as 0. Infinite, not-a-number and huge values take the 'g' form, where an
// 'e' stops the zero trimming.
QString ConfigurationTexts::numberText(double value) {
    QString text = std::isfinite(value) && std::abs(value) < 1e15 ? QString::number(value, 'f', ShownDecimals)
                                                                  : QString::number(value, 'g', 15);
    if (text.contains(u'.') && !text.contains(u'e')) {
        while (text.endsWith(u'0'))
            text.chop(1);
        if (text.endsWith(u'.'))
            text.chop(1);
    }
    if (text == QStringLiteral("-0"))
        text = QStringLiteral("0");
    const char16_t separator = localeDecimalSeparator();
    if (separator != u'.')
        text.replace(u'.', QChar(separator));
    return text;
}

ConfigurationTexts ConfigurationTexts::of(const TBasicConfiguration &configuration) {
    ConfigurationTexts texts;
    std::array<double, NumberCount> values{};
    std::size_t n = 0;
    eachNumber(configuration, [&](double value) {
        values[n] = value;
        texts.numbers[n++] = numberText(value);
    });
    texts.shownValues = values;
    std::size_t i = 0;
    eachInteger(configuration, [&](int32_t value) { texts.integers[i++] = QString::number(value); });
    return texts;
}

std::variant<TBasicConfiguration, ConfigurationTexts::Refusal> ConfigurationTexts::read() const {
    TBasicConfiguration configuration;
    try {
        std::size_t n = 0;
        eachNumber(configuration, [&](double &value) {
            const std::size_t at = n++;
            // Example: a stored 314.96062992125985 shows as 314.96063; while the box still says
            // that, the stored value is taken, not 314.96063.
            if (shownValues && numbers[at] == numberText((*shownValues)[at]))
                value = (*shownValues)[at];
            else
                value = getDouble(numbers[at], QStringLiteral("0"));
        });
    } catch (const NumberFormatError &e) {
        return Refusal{e.message(), true};
    }
    std::size_t i = 0;
    // Same order as eachInteger, which filled these boxes in of(). A text such as 3000000000 reads
    // as a long long but lies above 2147483647 and is refused.
    for (int32_t *value : {&configuration.SpindleRpmMin, &configuration.SpindleRpmMax, &configuration.PwmMin,
                           &configuration.PwmMax}) {
        const QString text = integers[i++].trimmed();
        bool ok = false;
        const qlonglong read = text.toLongLong(&ok);
        if (!ok || read < std::numeric_limits<int32_t>::min() || read > std::numeric_limits<int32_t>::max())
            return Refusal{QStringLiteral("'%1' is not a valid integer value").arg(text), true};
        *value = static_cast<int32_t>(read);
    }

    bool anyZero = false;
    eachNumber(configuration, [&](double value) { anyZero = anyZero || value == 0; });
    if (anyZero)
        return Refusal{QStringLiteral("Entries cannot be 0")};
    // A negative or endless speed or acceleration would have the controller plan moves it cannot
    // make; only a step size's sign has a meaning (the axis' direction).
    for (double step : configuration.StepSizes)
        if (!std::isfinite(step))
            return Refusal{QStringLiteral("Step sizes must be finite numbers")};
    // The controller refuses what no machine has; said here, before it is saved.
    for (double step : configuration.StepSizes)
        if (std::abs(step) < 1e-3 || std::abs(step) > 1e7)
            return Refusal{QStringLiteral("Step sizes must be between 0.001 and 10000000 steps per unit")};
    for (int32_t pwm : {configuration.PwmMin, configuration.PwmMax})
        if (pwm < 0 || pwm > 100)
            return Refusal{QStringLiteral("PWM must be between 0 and 100 percent")};
    // Reached only once zeros, step sizes and PWM have passed, so what problem() still finds is a
    // negative or non-finite speed, acceleration, jog percent or A jog diameter.
    if (!configuration.problem().isEmpty())
        return Refusal{QStringLiteral("Velocities and accelerations must be greater than 0")};
    return configuration;
}
