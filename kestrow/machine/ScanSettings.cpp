/*
 * Parses the six scan boxes into a ScanRequest, or into a ScanRefusal that carries the message to
 * show. Each box is scaled by unitConversion; the velocity is also divided by 60, and Z is
 * negated. The velocity is capped at maxVelocity before the checks, and the cap is reported back
 * in the box's own unit. scanPointCount gives the number of points along one axis, counting both
 * ends.
 */
#include "machine/ScanSettings.h"

#include "gcode/NumberFormatError.h"
#include "gcode/NumberText.h"
#include "settings/FloatText.h"

#include <cmath>

namespace {

double readField(const QString &text, double unitConversion) {
    // Blank reads as 0 and is refused by the checks below, with the message that says why.
    return getDouble(text, QStringLiteral("0")) * unitConversion;
}

} // namespace

std::variant<ScanRequest, ScanRefusal> readScanSettings(const ScanTexts &texts, double unitConversion,
                                                        double maxVelocity) {
    auto text = [&](ScanField field) -> const QString & { return texts[static_cast<std::size_t>(field)]; };
    ScanRequest r;
    try {
        r.velocity = readField(text(ScanField::Velocity), unitConversion) / 60.0;
        r.limitX = readField(text(ScanField::LimitX), unitConversion);
        r.limitY = readField(text(ScanField::LimitY), unitConversion);
        r.limitZ = -readField(text(ScanField::LimitZ), unitConversion);
        r.stepX = readField(text(ScanField::StepX), unitConversion);
        r.stepY = readField(text(ScanField::StepY), unitConversion);
    } catch (const NumberFormatError &) {
        // Any box that does not parse refuses the whole request. There is no capped text, since
        // the velocity was never compared against the cap.
        return ScanRefusal{QStringLiteral("Invalid character"), std::nullopt};
    }
    if (maxVelocity > 0 && r.velocity > maxVelocity) {
        r.velocity = maxVelocity;
        // The cap is turned back into the velocity box's unit: 50 per second with conversion 1
        // gives 3000, per minute.
        r.cappedVelocityText = floatText(maxVelocity / unitConversion * 60.0);
    }
    // The Z limit went in negated: the depth typed must be above 0 like the rest.
    if (!(r.limitX > 0) || !(r.limitY > 0) || !(-r.limitZ > 0) || !(r.stepX > 0) || !(r.stepY > 0) ||
        !(r.velocity > 0))
        return ScanRefusal{QStringLiteral("All values must be greater than 0"), r.cappedVelocityText};
    if (r.stepX >= r.limitX)
        return ScanRefusal{QStringLiteral("X Resolution must be less than X scan limit"),
                           r.cappedVelocityText};
    if (r.stepY >= r.limitY)
        return ScanRefusal{QStringLiteral("Y Resolution must be less than Y scan limit"),
                           r.cappedVelocityText};
    return r;
}

int scanPointCount(double limit, double step) {
    if (!(step > 0) || !(limit >= 0))
        return 0;
    // Both ends count as points: limit 10 with step 2 gives 6. The 1e-9 keeps 0.3 / 0.1, which
    // comes out as 2.9999…, from flooring to 2, so that case gives 4 points.
    return static_cast<int>(std::floor(limit / step + 1e-9)) + 1;
}
