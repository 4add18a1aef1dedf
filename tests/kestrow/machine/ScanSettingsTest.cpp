// The scan panel's boxes as the controller gets them: units, the speed held to the machine's
// maximum, and the checks with their messages, in the order the operator meets them.

#include "machine/ScanProgress.h"
#include "machine/ScanSettings.h"
#include "settings/FloatText.h"

#include <gtest/gtest.h>

namespace {

constexpr double Inch = 25.4;
constexpr double MaxSpeed = 100.0; // mm/s

// Limit X, Y, Z, step X, Y, velocity as typed.
ScanTexts texts(const char *lx, const char *ly, const char *lz, const char *sx, const char *sy,
                const char *v) {
    return {QString::fromLatin1(lx), QString::fromLatin1(ly), QString::fromLatin1(lz),
            QString::fromLatin1(sx), QString::fromLatin1(sy), QString::fromLatin1(v)};
}

struct RefusalCase {
    const char *name;
    ScanTexts typed;
    const char *message;
};

TEST(ScanSettingsTest, RefusesWhatTheControllerCannotScanWithTheFirstMessageThatApplies) {
    const RefusalCase cases[] = {
        {"ZeroZLimit", texts("5", "5", "0", "0.0325", "0.0325", "100"), "All values must be greater than 0"},
        {"BlankXLimit", texts("", "5", "2", "0.0325", "0.0325", "100"), "All values must be greater than 0"},
        {"NegativeStep", texts("5", "5", "2", "-0.03", "0.0325", "100"), "All values must be greater than 0"},
        {"NegativeZLimit", texts("5", "5", "-2", "0.0325", "0.0325", "100"),
         "All values must be greater than 0"},
        {"ZeroVelocity", texts("5", "5", "2", "0.0325", "0.0325", "0"), "All values must be greater than 0"},
        // Zero also wins over a step that is too large: the checks run in a fixed order.
        {"ZeroBeforeResolution", texts("1", "5", "0", "1", "0.0325", "100"),
         "All values must be greater than 0"},
        {"XStepEqualsLimit", texts("0.5", "5", "2", "0.5", "0.0325", "100"),
         "X Resolution must be less than X scan limit"},
        {"XStepAboveLimit", texts("0.5", "5", "2", "0.75", "0.0325", "100"),
         "X Resolution must be less than X scan limit"},
        {"YStepEqualsLimit", texts("5", "0.25", "2", "0.0325", "0.25", "100"),
         "Y Resolution must be less than Y scan limit"},
        {"XBeforeY", texts("0.5", "0.25", "2", "0.5", "0.25", "100"),
         "X Resolution must be less than X scan limit"},
        {"Letters", texts("5", "5x", "2", "0.0325", "0.0325", "100"), "Invalid character"},
        {"TwoPoints", texts("5", "5", "2", "0.0.3", "0.0325", "100"), "Invalid character"},
    };
    for (const RefusalCase &c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = readScanSettings(c.typed, Inch, MaxSpeed);
        const auto *refusal = std::get_if<ScanRefusal>(&result);
        ASSERT_NE(refusal, nullptr);
        EXPECT_EQ(refusal->message, QString::fromLatin1(c.message));
    }
}

TEST(ScanSettingsTest, SendsMillimetresAndMillimetresPerSecondWithTheDepthBelowTheStart) {
    const auto result = readScanSettings(texts("5", "4", "2", "0.0325", "0.025", "10"), Inch, MaxSpeed);
    const auto *r = std::get_if<ScanRequest>(&result);
    ASSERT_NE(r, nullptr);
    EXPECT_DOUBLE_EQ(r->velocity, 10 * 25.4 / 60);
    EXPECT_DOUBLE_EQ(r->limitX, 5 * Inch);
    EXPECT_DOUBLE_EQ(r->limitY, 4 * Inch);
    EXPECT_DOUBLE_EQ(r->limitZ, -2 * Inch);
    EXPECT_DOUBLE_EQ(r->stepX, 0.0325 * Inch);
    EXPECT_DOUBLE_EQ(r->stepY, 0.025 * Inch);
    EXPECT_FALSE(r->cappedVelocityText) << "a speed within the maximum is left as typed";

    // The same in millimetres, typed with a comma as the decimal mark.
    const auto metric = readScanSettings(texts("120", "80", "30", "0,8", "1", "600"), 1.0, MaxSpeed);
    const auto *m = std::get_if<ScanRequest>(&metric);
    ASSERT_NE(m, nullptr);
    EXPECT_DOUBLE_EQ(m->velocity, 10.0);
    EXPECT_DOUBLE_EQ(m->stepX, 0.8);
    EXPECT_DOUBLE_EQ(m->limitZ, -30.0);
}

TEST(ScanSettingsTest, HoldsTheSpeedToTheMachinesMaximumAndShowsItInTheDisplayUnitPerMinute) {
    struct Case {
        const char *name;
        double conversion;
        const char *velocity;
    } cases[] = {{"Inches", Inch, "300"}, {"Millimetres", 1.0, "7000"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto result =
            readScanSettings(texts("5", "5", "2", "0.0325", "0.0325", c.velocity), c.conversion, MaxSpeed);
        const auto *r = std::get_if<ScanRequest>(&result);
        ASSERT_NE(r, nullptr);
        EXPECT_DOUBLE_EQ(r->velocity, MaxSpeed);
        ASSERT_TRUE(r->cappedVelocityText);
        EXPECT_EQ(*r->cappedVelocityText, floatText(MaxSpeed / c.conversion * 60));
    }
    // Held before the checks: a refused scan still shows the speed it would have had.
    const auto refused = readScanSettings(texts("5", "5", "2", "5", "0.0325", "300"), Inch, MaxSpeed);
    const auto *refusal = std::get_if<ScanRefusal>(&refused);
    ASSERT_NE(refusal, nullptr);
    EXPECT_EQ(refusal->message, QStringLiteral("X Resolution must be less than X scan limit"));
    ASSERT_TRUE(refusal->cappedVelocityText);
    EXPECT_EQ(*refusal->cappedVelocityText, floatText(MaxSpeed / Inch * 60));
}

TEST(ScanProgressTest, CountsRowsFromTheReportedPositionAndEstimatesTheRestFromThePace) {
    // 10 mm by 6 mm in 2 mm steps from (100, 50): 6 points a row, 4 rows; started at 1 s.
    const ScanProgress progress(10, 6, 2, 2, 100, 50, 1000);
    EXPECT_EQ(progress.rows(), 4);
    EXPECT_EQ(progress.text(100, 50, 1000), QStringLiteral("Scanning row 1 of 4"));
    // Half way along row 2, which runs back towards the start: 1.5 of 4 rows done after 60 s.
    EXPECT_DOUBLE_EQ(progress.doneShare(105, 52), 1.5 / 4);
    EXPECT_EQ(progress.text(105, 52, 61000), QStringLiteral("Scanning row 2 of 4, about 2 min left"));
    // Row 2 just begun (at its far end): a quarter done after 30 s leaves 90 s.
    EXPECT_EQ(progress.text(110, 52, 31000), QStringLiteral("Scanning row 2 of 4, about 2 min left"));
    EXPECT_EQ(progress.text(100, 56.1, 59000),
              QStringLiteral("Scanning row 4 of 4, less than a minute left"));

    EXPECT_EQ(ScanProgress::timeLeftText(30), QStringLiteral("less than a minute left"));
    EXPECT_EQ(ScanProgress::timeLeftText(3 * 60 + 10), QStringLiteral("about 3 min left"));
    EXPECT_EQ(ScanProgress::timeLeftText(2 * 3600 + 5 * 60), QStringLiteral("about 2 h 5 min left"));
}

TEST(ScanProgressTest, CountsPointsAsTheControllerPlansThem) {
    EXPECT_EQ(scanPointCount(10, 2), 6);
    EXPECT_EQ(scanPointCount(5 * 25.4, 0.0325 * 25.4), 154);
    EXPECT_EQ(scanPointCount(1, 0.3), 4);
    EXPECT_EQ(scanPointCount(1, 0), 0);
}

} // namespace
