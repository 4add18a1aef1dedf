/*
 * Checks X, Y and Z in turn and returns a message for the first axis where the job, shifted by the
 * zero, leaves the travel.
 */
#include "job/JobTravel.h"

#include <algorithm>

namespace {
// The controller's own check allows no overshoot beyond rounding.
constexpr double Overshoot = 1e-6;
} // namespace

QString JobTravel::problem(const QString &fileName, const Box &jobMm, const TAxes &zero, const Box &travel) {
    static constexpr char Names[] = "XYZ";
    for (std::size_t a = 0; a < 3; ++a) {
        // Example: travel min 0, job min -3 and zero 1 give below 2, so 2.0 mm is reported.
        const double below = travel.min[a] - (jobMm.min[a] + zero[a]);
        const double above = (jobMm.max[a] + zero[a]) - travel.max[a];
        if (below > Overshoot || above > Overshoot)
            return QStringLiteral("%1 reaches %2 mm beyond the machine's travel in %3 with the current zero")
                .arg(fileName)
                .arg(std::max(below, above), 0, 'f', 1)
                .arg(QLatin1Char(Names[a]));
    }
    return {};
}
