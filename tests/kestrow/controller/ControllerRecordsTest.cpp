/*
 * Checks the controller-side records and helpers. WhatModelKind picks the board from the serial
 * text and the model number. TBasicConfiguration converts to and from a fixed 144-byte
 * little-endian record, and it supplies per-model defaults that fillDrovoConfiguration copies into
 * the library's configuration structure. Texts bound for the controller are cut to its limits: log
 * pieces and short strings are kept within 255 bytes, and paths must fit a terminated fixed
 * buffer. A running timer turns ticks into an hours, minutes and seconds text.
 */
#include "settings/BasicConfiguration.h"
#include "controller/DrovoApiEntries.h"
#include "settings/ModelKind.h"
#include "core/Exceptions.h"

#include <QFile>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

TEST(ModelKindTest, DecidesTheBoardFromIdentificationAndModelNumber) {
    struct Case {
        const char *name;
        QString controllerId;
        int32_t modelNumber;
        TModelKind expected;
    };
    // The cases show the order of the checks. Model number 6510 comes first. Next comes serial
    // "2744", then a four-character serial from 2830 to 2870 inclusive, which gives Model8301. The
    // model number decides the rest. "02851" has the value 2851 but five characters, so it falls
    // through to 8304, which shows the batch test looks at text length. A serial that is not a
    // number also falls through to the model number.
    const Case cases[] = {
        {"model number 6510 wins over the 2744 serial", QStringLiteral("2744"), 6510, Model6510},
        {"serial 2744 alone is an 8301", QStringLiteral("2744"), 8303, Model8301},
        {"four-digit serial in the early batch", QStringLiteral("2851"), 8303, Model8301},
        {"batch bounds are inclusive (low)", QStringLiteral("2830"), 8302, Model8301},
        {"batch bounds are inclusive (high)", QStringLiteral("2870"), 8302, Model8301},
        {"just outside the batch", QStringLiteral("2871"), 8302, Model8302},
        {"five digits are never the batch", QStringLiteral("02851"), 8304, Model8304},
        {"model number 8301", QStringLiteral("5000"), 8301, Model8301},
        {"8303 by model text", QStringLiteral("5000"), 8303, Model8303},
        {"unknown model", QStringLiteral("5000"), 9999, ModelNone},
        {"serial that is not a number", QStringLiteral("none"), 8302, Model8302},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(WhatModelKind(c.controllerId, c.modelNumber), c.expected);
    }
}

// Layout traced from the offsets: four X Y Z A doubles each for StepSizes (0 to 31), MaxVelocities
// (32 to 63) and MaxAccelerations (64 to 95). Then come three scalar doubles at 96, 104 and 112,
// four int32 at 120 to 135, and AJogDiameter at 136, which ends the record at 144.
TEST(BasicConfigurationTest, RecordHasTheFixedLittleEndianLayout) {
    TBasicConfiguration c = defaultBasicConfiguration(Model8303);
    c.SpindleRpmMin = 1000;
    c.SpindleRpmMax = 24000;
    c.PwmMin = 5;
    c.PwmMax = 95;
    const QByteArray record = c.toRecord();
    ASSERT_EQ(record.size(), 144);

    // Reads the eight bytes as a little-endian integer and copies its bits into a double, so the
    // stored bit pattern is checked on any host byte order.
    auto f64At = [&](int offset) {
        const quint64 bits = qFromLittleEndian<quint64>(record.constData() + offset);
        double value;
        std::memcpy(&value, &bits, 8);
        return value;
    };
    auto i32At = [&](int offset) { return qFromLittleEndian<int32_t>(record.constData() + offset); };
    EXPECT_DOUBLE_EQ(f64At(0), -157.48031496062993); // StepSizes X
    EXPECT_DOUBLE_EQ(f64At(24), 33.334);             // StepSizes A
    EXPECT_DOUBLE_EQ(f64At(32), 86.0);               // MaxVelocities X
    EXPECT_DOUBLE_EQ(f64At(64), 500.0);              // MaxAccelerations X
    EXPECT_DOUBLE_EQ(f64At(96), 86.0);               // MaxVelocity
    EXPECT_DOUBLE_EQ(f64At(104), 250.0);             // MaxAcceleration
    EXPECT_DOUBLE_EQ(f64At(112), 70.0);              // JogAccelerationPercent
    // The four int32 at 120, 124, 128 and 132 are SpindleRpmMin, SpindleRpmMax, PwmMin and PwmMax
    // in that order, matching the values set above.
    EXPECT_EQ(i32At(120), 1000);
    EXPECT_EQ(i32At(124), 24000);
    EXPECT_EQ(i32At(128), 5);
    EXPECT_EQ(i32At(132), 95);
    EXPECT_DOUBLE_EQ(f64At(136), 50.8); // AJogDiameter

    const auto back = TBasicConfiguration::fromRecord(record);
    ASSERT_TRUE(back.has_value());
    // Equality after the round trip means fromRecord reads back every field that toRecord writes.
    EXPECT_EQ(*back, c);
}

// Only exactly 144 bytes are accepted. One byte short, one byte extra and an empty array all give
// an empty optional rather than a partly filled record.
TEST(BasicConfigurationTest, RecordOfAnotherSizeIsRefused) {
    const QByteArray record = defaultBasicConfiguration(Model6510).toRecord();
    EXPECT_FALSE(TBasicConfiguration::fromRecord(record.left(143)).has_value());
    EXPECT_FALSE(TBasicConfiguration::fromRecord(record + '\0').has_value());
    EXPECT_FALSE(TBasicConfiguration::fromRecord(QByteArray()).has_value());
}

TEST(BasicConfigurationTest, DefaultsPerModelKind) {
    struct Case {
        TModelKind kind;
        double xy, z, velocity, jogPercent, acceleration;
    };
    // ModelNone and the out-of-range kind 9 get the same defaults as Model6510. X and Y always
    // share one step size, and Z has its own.
    const Case cases[] = {
        {Model6510, -62.99212598, 62.99212598, 43.0, 100.0, 500.0},
        {ModelNone, -62.99212598, 62.99212598, 43.0, 100.0, 500.0},
        {static_cast<TModelKind>(9), -62.99212598, 62.99212598, 43.0, 100.0, 500.0},
        {Model8301, -314.96062992125985, 314.96062992125985, 86.0, 70.0, 500.0},
        {Model8302, -31.49606299, 62.99212598, 86.0, 70.0, 500.0},
        {Model8303, -157.48031496062993, 314.96062992125985, 86.0, 70.0, 250.0},
        {Model8304, -157.48031496062993, 157.48031496062993, 86.0, 70.0, 250.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.kind));
        const TBasicConfiguration d = defaultBasicConfiguration(c.kind);
        EXPECT_DOUBLE_EQ(d.StepSizes[0], c.xy);
        EXPECT_DOUBLE_EQ(d.StepSizes[1], c.xy);
        EXPECT_DOUBLE_EQ(d.StepSizes[2], c.z);
        EXPECT_DOUBLE_EQ(d.StepSizes[3], 33.334);
        EXPECT_DOUBLE_EQ(d.MaxVelocity, c.velocity);
        EXPECT_DOUBLE_EQ(d.JogAccelerationPercent, c.jogPercent);
        EXPECT_DOUBLE_EQ(d.MaxAcceleration, c.acceleration);
        // The A-axis limits are the linear ones scaled by 2.2557…, which is numerically 360 / (π ·
        // 50.8), the value checked for AAxisDegreesPerMillimetre below. For example, 86 × 2.2557 ≈
        // 194.0 for the 830x models.
        EXPECT_DOUBLE_EQ(d.MaxVelocities[3], c.velocity * 2.255739350908753);
        EXPECT_DOUBLE_EQ(d.MaxAccelerations[2], 500.0);
        EXPECT_DOUBLE_EQ(d.MaxAccelerations[3], 500.0 * 2.255739350908753);
        EXPECT_DOUBLE_EQ(d.AJogDiameter, 50.8);
        EXPECT_EQ(d.SpindleRpmMax, 0);
    }
    EXPECT_NEAR(AAxisDegreesPerMillimetre, 360.0 / (M_PI * 50.8), 1e-12);
}

// Model6510 and ModelNone share the file name without digits. Each other model appends its four
// digits.
TEST(BasicConfigurationTest, ConfigurationFileNamesCarryTheModelDigits) {
    EXPECT_EQ(configurationFileName(Model6510), QStringLiteral("ControlPanel.config"));
    EXPECT_EQ(configurationFileName(ModelNone), QStringLiteral("ControlPanel.config"));
    EXPECT_EQ(configurationFileName(Model8301), QStringLiteral("ControlPanel8301.config"));
    EXPECT_EQ(configurationFileName(Model8304), QStringLiteral("ControlPanel8304.config"));
}

// Traced for Model8303: Max3DVelocity is MaxVelocity (86). Max3DAcceleration is 0.9 × 250 = 225.
// JogAcceleration is 70 % of 250, which is 175. Each axis gets MaxVelocity 86 and MaxAcceleration
// 250, not the per-axis arrays. The fifth axis entry stays 0. Fields the function does not own,
// such as IgnoreM6 and SdBlockNumber, keep what the caller put there.
TEST(BasicConfigurationTest, LibraryRecordTakesThe3DValuesAndKeepsUnownedFields) {
    TBasicConfiguration basic = defaultBasicConfiguration(Model8303);
    basic.MaxVelocities = {1, 2, 3, 4}; // per-axis values never reach the library
    TConfigurationStructure config{};
    config.IgnoreM6 = 1;
    config.SdBlockNumber = 77;
    fillDrovoConfiguration(basic, false, config);
    EXPECT_DOUBLE_EQ(config.Max3DVelocity, 86.0);
    EXPECT_DOUBLE_EQ(config.Max3DAcceleration, 250.0 * 0.9);
    EXPECT_DOUBLE_EQ(config.JogAcceleration, 0.7 * 250.0);
    EXPECT_EQ(config.NumberOfAxes, 3);
    EXPECT_DOUBLE_EQ(config.StepsPerUnit[3], 33.334) << "A entries are filled even with the A axis off";
    EXPECT_DOUBLE_EQ(config.MaxVelocity[3], 86.0);
    EXPECT_DOUBLE_EQ(config.MaxAcceleration[0], 250.0);
    EXPECT_DOUBLE_EQ(config.StepsPerUnit[4], 0.0);
    EXPECT_EQ(config.IgnoreM6, 1);
    EXPECT_EQ(config.SdBlockNumber, 77);
    fillDrovoConfiguration(basic, true, config);
    // The boolean argument alone switches the axis count between 3 and 4.
    EXPECT_EQ(config.NumberOfAxes, 4);
}

// 600 characters are cut at 255 and 510, which gives 255, 255 and 90. Each piece is then trimmed:
// the first loses its trailing blank at index 254 and the second loses its leading tab at index
// 255, so both end up 254 long. An empty text gives no pieces at all, not one empty piece.
TEST(PodLogTest, CutsLongTextsIntoTrimmedPiecesOf255) {
    QString text(600, QLatin1Char('a'));
    text[254] = QLatin1Char(' ');  // trailing blank of the first piece
    text[255] = QLatin1Char('\t'); // leading control character of the second
    const QStringList pieces = podLogPieces(text);
    ASSERT_EQ(pieces.size(), 3);
    EXPECT_EQ(pieces[0].size(), 254);
    EXPECT_EQ(pieces[1].size(), 254);
    EXPECT_EQ(pieces[2].size(), 90);
    EXPECT_TRUE(podLogPieces(QString()).isEmpty());
    EXPECT_EQ(podLogPieces(QStringLiteral("  short  ")), QStringList{QStringLiteral("short")});
}

// 300 two-byte characters make 600 UTF-8 bytes. The 255 limit therefore applies to the encoded
// size, not the character count, and the cuts must fall between characters so that the joined
// pieces equal the input.
TEST(PodLogTest, PiecesFitTheShortTextOnceEncoded) {
    const QString text(300, QChar(0x00E9)); // two bytes each in UTF-8
    const QStringList pieces = podLogPieces(text);
    QString joined;
    for (const QString &piece : pieces) {
        EXPECT_LE(piece.toUtf8().size(), 255);
        joined += piece;
    }
    EXPECT_EQ(joined, text) << "nothing may be lost between pieces";
}

TEST(StringToStringStructureTest, PathsKeepTheirCharactersInTheFileSystemEncoding) {
    // Cutting each character to its low byte turned this into another file's name.
    const QString path = QStringLiteral("/home/op/Fräsen/Łódź 木工.tap");
    // Pre-filling with 'x' means that a missing terminator would show up as trailing x's in
    // QByteArray(buffer.data()).
    DrovoPathBuffer buffer;
    buffer.fill('x');
    StringToStringStructure(path, buffer);
    const QByteArray expected = QFile::encodeName(path);
    EXPECT_EQ(QByteArray(buffer.data()), expected);
    EXPECT_EQ(QFile::decodeName(QByteArray(buffer.data())), path);
}

// 4095 characters fit, with the terminator in the last slot at index 4095. One more character
// leaves no room, so an Exception with "too long" is thrown instead of a cut or unterminated path.
TEST(StringToStringStructureTest, OverlongPathsAreRefusedWithAClearError) {
    DrovoPathBuffer buffer{};
    StringToStringStructure(QString(4095, QLatin1Char('p')), buffer);
    EXPECT_EQ(buffer[4095], '\0');
    try {
        StringToStringStructure(QString(4096, QLatin1Char('p')), buffer);
        FAIL() << "a 4096-byte path cannot be terminated inside the buffer";
    } catch (const Exception &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("too long"))) << e.what();
    }
}

TEST(ShortStringTest, RoundTripsAndCutsAt255Bytes) {
    EXPECT_EQ(fromShortString(toShortString(QStringLiteral("drovoApi.dll 0.9.2065.0"))),
              QStringLiteral("drovoApi.dll 0.9.2065.0"));
    // The length byte caps at 255 even for a 300-character input.
    EXPECT_EQ(toShortString(QString(300, QLatin1Char('z'))).length, 255);
}

} // namespace

#include "controller/RunningTimerObject.h"

namespace {
// 3725 ticks are 3600 + 120 + 5 seconds, which gives 01:02:05 through the display callback.
// ResetTimer brings GetTotalTime back to zero.
TEST(RunningTimerObjectTest, CountsTicksIntoHoursMinutesAndSeconds) {
    QString shown;
    TRunningTimerObject timer([&](const QString &text) { shown = text; });
    for (int i = 0; i < 3725; ++i)
        timer.tick();
    EXPECT_EQ(shown, QStringLiteral("Total Time: 01:02:05"));
    EXPECT_EQ(timer.TotalSeconds, 3725);
    timer.ResetTimer();
    EXPECT_EQ(timer.GetTotalTime(), QStringLiteral("00:00:00"));
}
} // namespace
