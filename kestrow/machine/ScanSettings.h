#pragma once

// The scan panel's six boxes turned into what the controller is given: millimetres and
// millimetres per second, the speed held to the machine's maximum, and the checks that refuse a
// scan the controller could not plan. Pure arithmetic, so every rule is tested without a machine.

#include <QString>

#include <array>
#include <optional>
#include <variant>

enum class ScanField { LimitX, LimitY, LimitZ, StepX, StepY, Velocity };
inline constexpr int ScanFieldCount = 6;

// The texts as typed, in the display unit (the velocity per minute), indexed by ScanField.
using ScanTexts = std::array<QString, ScanFieldCount>;

struct ScanRequest {
    double velocity = 0; // mm/s
    double limitX = 0, limitY = 0;
    double limitZ = 0; // mm below the start point: negative
    double stepX = 0, stepY = 0;
    // The velocity box's new text when the typed speed was above the machine's maximum.
    std::optional<QString> cappedVelocityText;
};

// The operator's message when the texts cannot be scanned.
struct ScanRefusal {
    QString message;
    // The speed is held to the maximum before the checks, so the box shows it either way.
    std::optional<QString> cappedVelocityText;
};

// `unitConversion` turns a shown length into millimetres; `maxVelocity` is the machine's top
// speed in mm/s.
std::variant<ScanRequest, ScanRefusal> readScanSettings(const ScanTexts &texts, double unitConversion,
                                                        double maxVelocity);

// How many points a scan probes along one axis: one at the start and one per whole step.
int scanPointCount(double limit, double step);
