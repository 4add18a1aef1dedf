#pragma once

// The configuration editor's boxes as texts, in the editor's order, and the reading of them back
// into a configuration with the editor's checks. Kept apart from the window so that every rule can
// be tested without one.

#include "settings/BasicConfiguration.h"

#include <QString>

#include <array>
#include <optional>
#include <variant>

struct ConfigurationTexts {
    // Step sizes X Y Z A, maximum velocities X Y Z A, maximum accelerations X Y Z A, the A jog
    // diameter, the 3D velocity, the 3D acceleration and the jog acceleration percentage.
    static constexpr int NumberCount = 16;
    // Spindle RPM minimum and maximum, PWM minimum and maximum.
    static constexpr int IntegerCount = 4;
    std::array<QString, NumberCount> numbers;
    std::array<QString, IntegerCount> integers;
    // The values the texts were made from: a box the operator left as it was gives its value back
    // whole, not rounded to what the box shows.
    std::optional<std::array<double, NumberCount>> shownValues;

    // The values as the boxes show them: at most 6 decimals, no trailing zeros, with the user's
    // decimal separator; integers in decimal.
    static ConfigurationTexts of(const TBasicConfiguration &configuration);
    // A number as a box shows it.
    static QString numberText(double value);

    // Why the texts cannot be saved, as the operator is told it.
    struct Refusal {
        QString message;
        // A box that holds no number at all (the standard error box) rather than a refused value.
        bool conversionError = false;
    };
    // Any decimal mark is read; an empty number box reads as 0, an empty integer box is no number.
    // Refused: "Entries cannot be 0" for any zero number; "Velocities and accelerations must be
    // greater than 0" for a negative or non-finite speed, acceleration, percentage or diameter; a
    // step size may be negative (it reverses the axis) but must be finite and between 0.001 and
    // 10,000,000 steps per unit; PWM must be within 0 to 100 percent (the controller refuses others).
    std::variant<TBasicConfiguration, Refusal> read() const;
};
