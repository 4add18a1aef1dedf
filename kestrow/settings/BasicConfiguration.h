#pragma once

// The administrator's motion configuration: what is edited, stored per controller model as one raw
// 144-byte record, and turned into the library's configuration record.

#include "settings/ModelKind.h"

#include "drovoApi.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>

struct TBasicConfiguration {
    std::array<double, 4> StepSizes{};
    std::array<double, 4> MaxVelocities{};
    std::array<double, 4> MaxAccelerations{};
    double MaxVelocity = 0;
    double MaxAcceleration = 0;
    double JogAccelerationPercent = 0;
    int32_t SpindleRpmMin = 0;
    int32_t SpindleRpmMax = 0;
    int32_t PwmMin = 0;
    int32_t PwmMax = 0;
    double AJogDiameter = 0;

    static constexpr int RecordSize = 144;

    // Explicit little-endian layout, independent of the compiler's struct packing.
    QByteArray toRecord() const;
    // Empty when the data is not exactly one record.
    static std::optional<TBasicConfiguration> fromRecord(const QByteArray &data);
    // Why these values cannot drive a machine, naming the first bad field: every number must be
    // finite, every speed, acceleration and the A jog diameter above zero, every step size not
    // zero (its sign is the axis direction). Empty when they can.
    QString problem() const;

    bool operator==(const TBasicConfiguration &) const = default;
};

// Millimetres on a 50.8 mm diameter turned into degrees: 360 / (pi * 50.8).
constexpr double AAxisDegreesPerMillimetre = 2.255739350908753;

// The defaults of a model kind; ModelNone and unknown kinds take the 6510 row.
TBasicConfiguration defaultBasicConfiguration(TModelKind kind);

// "ControlPanel" + model digits + ".config"; no digits for the 6510 and for no model.
QString configurationFileName(TModelKind kind);

// What reading a stored configuration record gave: the configuration to use and, when the file
// could not be used, the notice for the operator (naming the file); the model's defaults then
// stand in. A missing file gives the defaults without a notice.
struct BasicConfigurationFile {
    TBasicConfiguration configuration;
    QString notice;
};
BasicConfigurationFile readBasicConfigurationFile(const QString &path, TModelKind kind);

// Fills the library's record from the basic one; only the fields the program owns are written.
// The controller plans a cut's path with this share of the stored maximum acceleration, keeping a
// margin for the corners; each axis on its own may use the whole of it.
inline constexpr double PathAccelerationShare = 0.9;

void fillDrovoConfiguration(const TBasicConfiguration &basic, bool aAxisOn,
                            TConfigurationStructure &configuration);
