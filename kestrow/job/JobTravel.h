#pragma once

// Whether a job fits the machine's travel with the current zero: checked at load, so the operator
// hears of it before anything moves, and again before a run moves anything.

#include "core/GlobalObjects.h"

#include <QString>

#include <array>

class JobTravel {
public:
    struct Box {
        std::array<double, 3> min{};
        std::array<double, 3> max{};
    };

    // "NAME reaches D mm beyond the machine's travel in AXIS with the current zero" for the first
    // of X, Y and Z the job leaves (by the larger of its two overshoots), or empty when it fits.
    // `jobMm` is in the job's own coordinates; `zero` and `travel` in the machine's reported ones.
    static QString problem(const QString &fileName, const Box &jobMm, const TAxes &zero, const Box &travel);
};
