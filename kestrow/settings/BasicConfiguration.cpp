/*
 * Stores the administrator's motion configuration as one fixed 144-byte little-endian record,
 * reads it back with checks, gives per-model defaults and copies the values into the library's
 * configuration structure. toRecord and fromRecord lay out the fields in one shared order.
 * readBasicConfigurationFile starts from the model's defaults and replaces them only with a record
 * that has the exact size and passes problem(); every other case keeps the defaults and fills in a
 * notice.
 */
#include "settings/BasicConfiguration.h"

#include "core/RegularFile.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <cmath>
#include <cstring>

namespace {
// Writes every value little-endian whatever the host's byte order, so a record reads the same on
// any machine.
class RecordWriter {
public:
    explicit RecordWriter(QByteArray &out)
        : m_out(out) {}
    // The double's bit pattern is copied whole, so every digit, the sign of a zero and any
    // non-finite value come back unchanged.
    void f64(double value) {
        quint64 bits;
        std::memcpy(&bits, &value, sizeof bits);
        char bytes[8];
        qToLittleEndian(bits, bytes);
        m_out.append(bytes, 8);
    }
    void i32(int32_t value) {
        char bytes[4];
        qToLittleEndian(value, bytes);
        m_out.append(bytes, 4);
    }

private:
    QByteArray &m_out;
};

// Has no bounds check of its own: fromRecord uses it only once the size is exactly RecordSize, and
// sixteen doubles and four integers take 16 × 8 + 4 × 4 = 144 bytes.
class RecordReader {
public:
    explicit RecordReader(const QByteArray &in)
        : m_data(in.constData()) {}
    double f64() {
        const quint64 bits = qFromLittleEndian<quint64>(m_data + m_offset);
        m_offset += 8;
        double value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    int32_t i32() {
        const int32_t value = qFromLittleEndian<int32_t>(m_data + m_offset);
        m_offset += 4;
        return value;
    }

private:
    const char *m_data;
    int m_offset = 0;
};

struct ModelDefaults {
    double xyStep;
    double zStep;
    double maxVelocity;
    double jogPercent;
    double maxAcceleration;
};

// ModelNone, the 6510 and any unlisted kind share the last row; X and Y take one step size,
// negative in every row.
ModelDefaults defaultsFor(TModelKind kind) {
    switch (kind) {
    case Model8301:
        return {-314.96062992125985, 314.96062992125985, 86.0, 70.0, 500.0};
    case Model8302:
        return {-31.49606299, 62.99212598, 86.0, 70.0, 500.0};
    case Model8303:
        return {-157.48031496062993, 314.96062992125985, 86.0, 70.0, 250.0};
    case Model8304:
        return {-157.48031496062993, 157.48031496062993, 86.0, 70.0, 250.0};
    case Model6510:
    case ModelNone:
    default:
        return {-62.99212598, 62.99212598, 43.0, 100.0, 500.0};
    }
}
} // namespace

// This field order is the file format: fromRecord must read in exactly the same order, and a field
// added, moved or retyped changes RecordSize too.
QByteArray TBasicConfiguration::toRecord() const {
    QByteArray out;
    out.reserve(RecordSize);
    RecordWriter w(out);
    for (double v : StepSizes)
        w.f64(v);
    for (double v : MaxVelocities)
        w.f64(v);
    for (double v : MaxAccelerations)
        w.f64(v);
    w.f64(MaxVelocity);
    w.f64(MaxAcceleration);
    w.f64(JogAccelerationPercent);
    w.i32(SpindleRpmMin);
    w.i32(SpindleRpmMax);
    w.i32(PwmMin);
    w.i32(PwmMax);
    w.f64(AJogDiameter);
    return out;
}

// A 143- or 145-byte input gives nothing, which keeps RecordReader inside the buffer.
std::optional<TBasicConfiguration> TBasicConfiguration::fromRecord(const QByteArray &data) {
    if (data.size() != RecordSize)
        return std::nullopt;
    RecordReader r(data);
    TBasicConfiguration c;
    for (double &v : c.StepSizes)
        v = r.f64();
    for (double &v : c.MaxVelocities)
        v = r.f64();
    for (double &v : c.MaxAccelerations)
        v = r.f64();
    c.MaxVelocity = r.f64();
    c.MaxAcceleration = r.f64();
    c.JogAccelerationPercent = r.f64();
    c.SpindleRpmMin = r.i32();
    c.SpindleRpmMax = r.i32();
    c.PwmMin = r.i32();
    c.PwmMax = r.i32();
    c.AJogDiameter = r.f64();
    return c;
}

// Returns only the first failure, in this order. Example: a Y maximum velocity of 0 gives "the Y
// maximum velocity is 0", while a step size of -314.96 passes, since only its magnitude is held to
// 0.001 to 10,000,000.
QString TBasicConfiguration::problem() const {
    static const char *const Axes[] = {"X", "Y", "Z", "A"};
    // The controller refuses a speed or an acceleration below 0.001: a move would last for days.
    const auto positive = [](double value) { return std::isfinite(value) && value >= 1e-3; };
    // Ten significant digits show a value such as 0.0001 as it is rather than rounded to 0.
    const auto shown = [](double value) { return QString::number(value, 'g', 10); };
    for (int i = 0; i < 4; ++i) {
        // The controller takes 0.001 to 10,000,000 steps per unit: outside, no machine's.
        if (!std::isfinite(StepSizes[i]) || std::abs(StepSizes[i]) < 1e-3 || std::abs(StepSizes[i]) > 1e7)
            return QStringLiteral("the %1 step size is %2").arg(QLatin1String(Axes[i]), shown(StepSizes[i]));
        if (!positive(MaxVelocities[i]))
            return QStringLiteral("the %1 maximum velocity is %2")
                .arg(QLatin1String(Axes[i]), shown(MaxVelocities[i]));
        if (!positive(MaxAccelerations[i]))
            return QStringLiteral("the %1 maximum acceleration is %2")
                .arg(QLatin1String(Axes[i]), shown(MaxAccelerations[i]));
    }
    if (!positive(MaxVelocity))
        return QStringLiteral("the maximum velocity is %1").arg(shown(MaxVelocity));
    if (!positive(MaxAcceleration))
        return QStringLiteral("the maximum acceleration is %1").arg(shown(MaxAcceleration));
    if (!positive(JogAccelerationPercent))
        return QStringLiteral("the jog acceleration is %1 percent").arg(shown(JogAccelerationPercent));
    if (!positive(AJogDiameter))
        return QStringLiteral("the A jog diameter is %1").arg(shown(AJogDiameter));
    if (PwmMin < 0 || PwmMin > 100 || PwmMax < 0 || PwmMax > 100)
        return QStringLiteral("the PWM range %1 to %2 is not within 0 to 100 percent")
            .arg(PwmMin)
            .arg(PwmMax);
    return {};
}

BasicConfigurationFile readBasicConfigurationFile(const QString &path, TModelKind kind) {
    BasicConfigurationFile result{defaultBasicConfiguration(kind), {}};
    const QFileInfo info(path);
    // A link whose target is gone does not exist but is still a link, so it reaches the open below
    // and earns a notice instead of silently giving the defaults.
    if (!info.exists() && !info.isSymLink())
        return result;
    const QString fallback = QStringLiteral(" The model's default configuration is used.");
    QFile file(path);
    if (const QString problem = RegularFile::openForReading(file); !problem.isEmpty()) {
        result.notice =
            QStringLiteral("Could not read the controller configuration file %1: %2.").arg(path, problem) +
            fallback;
        return result;
    }
    // One byte more than a record is read: a longer file gives 145 bytes and fails the size check
    // instead of being cut to size.
    const std::optional<TBasicConfiguration> record =
        TBasicConfiguration::fromRecord(file.read(TBasicConfiguration::RecordSize + 1));
    if (!record) {
        result.notice =
            QStringLiteral("The controller configuration file %1 is not a valid configuration (it "
                           "must be exactly %2 bytes).")
                .arg(path)
                .arg(TBasicConfiguration::RecordSize) +
            fallback;
        return result;
    }
    if (const QString problem = record->problem(); !problem.isEmpty()) {
        // A run with such a value would never end, or never start moving.
        result.notice =
            QStringLiteral("The controller configuration file %1 is refused: %2.").arg(path, problem) +
            fallback;
        return result;
    }
    result.configuration = *record;
    return result;
}

// The A axis limits are the linear ones turned into degrees: 86 × 2.2557 is about 194, and 500 ×
// 2.2557 about 1128.
TBasicConfiguration defaultBasicConfiguration(TModelKind kind) {
    const ModelDefaults d = defaultsFor(kind);
    TBasicConfiguration c;
    c.StepSizes = {d.xyStep, d.xyStep, d.zStep, 33.334};
    c.MaxVelocity = d.maxVelocity;
    c.JogAccelerationPercent = d.jogPercent;
    c.MaxAcceleration = d.maxAcceleration;
    c.MaxVelocities = {d.maxVelocity, d.maxVelocity, d.maxVelocity,
                       d.maxVelocity * AAxisDegreesPerMillimetre};
    c.MaxAccelerations = {500.0, 500.0, 500.0, 500.0 * AAxisDegreesPerMillimetre};
    // 2 × 25.4 = 50.8, the diameter AAxisDegreesPerMillimetre is worked out for.
    c.AJogDiameter = 2 * 25.4;
    return c;
}

// Model8302 gives ControlPanel8302.config; the 6510 and ModelNone fall to default and give
// ControlPanel.config.
QString configurationFileName(TModelKind kind) {
    QString digits;
    switch (kind) {
    case Model8301:
        digits = QStringLiteral("8301");
        break;
    case Model8302:
        digits = QStringLiteral("8302");
        break;
    case Model8303:
        digits = QStringLiteral("8303");
        break;
    case Model8304:
        digits = QStringLiteral("8304");
        break;
    default:
        break;
    }
    return QStringLiteral("ControlPanel") + digits + QStringLiteral(".config");
}

// Example with the 8301 defaults: Max3DVelocity 86, Max3DAcceleration 500 × 0.9 = 450,
// JogAcceleration 70 / 100 × 500 = 350. The two further axis slots and all backlash are zeroed, so
// nothing from an earlier fill stays in them.
void fillDrovoConfiguration(const TBasicConfiguration &basic, bool aAxisOn,
                            TConfigurationStructure &configuration) {
    configuration.Max3DVelocity = basic.MaxVelocity;
    configuration.Max3DAcceleration = basic.MaxAcceleration * PathAccelerationShare;
    configuration.JogAcceleration = basic.JogAccelerationPercent / 100.0 * basic.MaxAcceleration;
    for (int i = 0; i < 4; ++i) {
        configuration.StepsPerUnit[i] = basic.StepSizes[i];
        configuration.MaxVelocity[i] = basic.MaxVelocity;
        configuration.MaxAcceleration[i] = basic.MaxAcceleration;
    }
    for (int i = 4; i < 6; ++i) {
        configuration.StepsPerUnit[i] = 0;
        configuration.MaxVelocity[i] = 0;
        configuration.MaxAcceleration[i] = 0;
    }
    for (double &backlash : configuration.MotionBacklash)
        backlash = 0;
    configuration.NumberOfAxes = aAxisOn ? 4 : 3;
    configuration.MinSpindleSpeedInRpm = basic.SpindleRpmMin;
    configuration.MaxSpindleSpeedInRpm = basic.SpindleRpmMax;
    configuration.MinPwmInPercent = basic.PwmMin;
    configuration.MaxPwmInPercent = basic.PwmMax;
}
