/*
 * Checks how a controller configuration record is read from file for a model. A missing file
 * yields that model's defaults with no notice, and a record written by toRecord reads back equal.
 * A record with an unusable value, a record of the wrong size, or a path that is not a regular
 * file yields the defaults plus one notice naming the file and the reason. Each test writes its
 * file through store into its own temporary folder.
 */
#include "settings/BasicConfiguration.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include <sys/stat.h>

namespace {

class BasicConfigurationFileTest : public ::testing::Test {
protected:
    QTemporaryDir m_dir;
    QString path() const { return m_dir.filePath(QStringLiteral("ControlPanel8303.config")); }
    void store(const QByteArray &bytes) const {
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The QFile closes when store returns, so the bytes are on disk before the read.
        file.write(bytes);
    }
};

TEST_F(BasicConfigurationFileTest, aSoundRecordIsUsedAndAMissingOneGivesTheModelsDefaultsSilently) {
    const BasicConfigurationFile missing = readBasicConfigurationFile(path(), Model8303);
    EXPECT_EQ(missing.configuration, defaultBasicConfiguration(Model8303)) << "never zeros";
    EXPECT_TRUE(missing.notice.isEmpty());

    TBasicConfiguration own = defaultBasicConfiguration(Model8303);
    own.MaxVelocity = 60;
    store(own.toRecord());
    const BasicConfigurationFile read = readBasicConfigurationFile(path(), Model8303);
    EXPECT_EQ(read.configuration, own);
    EXPECT_TRUE(read.notice.isEmpty());
}

// Regression: a record of the right size with NaN, infinite, zero or negative speeds was accepted,
// and a run then never ended.
TEST_F(BasicConfigurationFileTest, valuesThatCannotDriveAMachineAreRefusedNamingTheFileAndTheField) {
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    const struct {
        const char *name;
        std::function<void(TBasicConfiguration &)> damage;
        QString field;
    } cases[] = {
        {"NaN maximum velocity", [](auto &c) { c.MaxVelocity = nan; },
         QStringLiteral("the maximum velocity is nan")},
        {"infinite maximum acceleration", [](auto &c) { c.MaxAcceleration = inf; },
         QStringLiteral("the maximum acceleration is inf")},
        {"zero axis velocity", [](auto &c) { c.MaxVelocities[1] = 0; },
         QStringLiteral("the Y maximum velocity is 0")},
        {"negative axis acceleration", [](auto &c) { c.MaxAccelerations[2] = -500; },
         QStringLiteral("the Z maximum acceleration is -500")},
        {"zero jog acceleration", [](auto &c) { c.JogAccelerationPercent = 0; },
         QStringLiteral("the jog acceleration is 0 percent")},
        {"zero step size", [](auto &c) { c.StepSizes[0] = 0; }, QStringLiteral("the X step size is 0")},
        {"infinite A jog diameter", [](auto &c) { c.AJogDiameter = -inf; },
         QStringLiteral("the A jog diameter is -inf")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case damages one field of an otherwise valid default record, so the notice must
        // name exactly that field, with the value printed as nan, inf or -inf where it applies.
        TBasicConfiguration bad = defaultBasicConfiguration(Model8303);
        c.damage(bad);
        store(bad.toRecord());
        const BasicConfigurationFile read = readBasicConfigurationFile(path(), Model8303);
        EXPECT_EQ(read.configuration, defaultBasicConfiguration(Model8303));
        EXPECT_EQ(read.notice, QStringLiteral("The controller configuration file ") + path() +
                                   QStringLiteral(" is refused: ") + c.field +
                                   QStringLiteral(". The model's default configuration is used."));
    }
    // The defaults of the other models pass problem(), and so does a negated step size, while a
    // zero step size is refused above.
    EXPECT_TRUE(defaultBasicConfiguration(Model8301).problem().isEmpty());
    EXPECT_TRUE(defaultBasicConfiguration(ModelNone).problem().isEmpty());
    TBasicConfiguration reversed = defaultBasicConfiguration(Model8303);
    reversed.StepSizes[0] = -reversed.StepSizes[0];
    EXPECT_TRUE(reversed.problem().isEmpty()) << "a negative step size only reverses the axis";
}

TEST_F(BasicConfigurationFileTest, aFileThatIsNotOneRecordGivesTheDefaultsAndOneNotice) {
    const struct {
        const char *name;
        std::function<void()> make;
        QString notice;
    } cases[] = {
        {"truncated", [&] { store(defaultBasicConfiguration(Model8301).toRecord().left(100)); },
         QStringLiteral("must be exactly 144 bytes")},
        {"a pipe", [&] { ::mkfifo(QFile::encodeName(path()).constData(), 0600); },
         QStringLiteral("it is not a regular file")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The previous case left a file or a pipe at the path, and mkfifo fails on an existing
        // path, so it is removed first.
        QFile::remove(path());
        c.make();
        const BasicConfigurationFile read = readBasicConfigurationFile(path(), Model8303);
        EXPECT_EQ(read.configuration, defaultBasicConfiguration(Model8303));
        EXPECT_TRUE(read.notice.contains(path())) << read.notice.toStdString();
        EXPECT_TRUE(read.notice.contains(c.notice)) << read.notice.toStdString();
    }
}

} // namespace
