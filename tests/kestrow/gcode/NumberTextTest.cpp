/*
 * Checks how number text is read and written, once under a point-separator locale and once under a
 * comma-separator locale. The fixture's LocaleGuard sets the locale for each test. getDouble reads
 * trimmed text, gives the default for blank text and throws NumberFormatError otherwise.
 * getRegionValue turns whichever mark it accepts into the locale's separator.
 * NumberText::readDecimal is the one-pass reader and must agree with getRegionValue followed by
 * getDouble on both 8-bit and 16-bit text. getGCodeFormat always writes a point and four decimals.
 */
#include "kestrow/gcode/LocaleGuard.h"

#include "gcode/NumberFormatError.h"
#include "gcode/NumberText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace {

// One input text, with the value every reader must give or the mark that no reader accepts it.
struct ReadCase {
    const char *name;
    const char *text;
    std::optional<double> value; // nullopt: no number
};

// The same texts must read alike whichever separator the operator's setting uses.
const ReadCase readCases[] = {
    {"point", "1.5", 1.5},
    {"comma", "1,5", 1.5},
    {"semicolon", "1;5", 1.5},
    {"colon", "1:5", 1.5},
    {"apostrophe", "1'5", 1.5},
    {"backquote", "1`5", 1.5},
    {"leading mark gets a zero", ".5", 0.5},
    {"negative leading mark", "-.5", -0.5},
    {"negative", "-2", -2},
    {"plus sign", "+3.25", 3.25},
    {"blanks around", "  7.5  ", 7.5},
    {"trailing mark", "5.", 5},
    {"exponent", "1.5e2", 150},
    {"four decimals", "-12.3456", -12.3456},
    {"blank is the default", "   ", 0},
    {"two points", "1.2.3", std::nullopt},
    {"point then comma", "1.5,3", std::nullopt},
    {"comma then point", "1,5.3", std::nullopt},
    {"thousands separator is not known", "1,000.5", std::nullopt},
    {"letters", "Y1", std::nullopt},
    {"hash parameter", "#1", std::nullopt},
    {"infinity", "inf", std::nullopt},
    {"not a number", "nan", std::nullopt},
    {"mark alone gets a zero", ".", 0.0},
    {"minus alone", "-", std::nullopt},
    {"inner blank", "1 5", std::nullopt},
    {"two signs", "--5", std::nullopt},
    {"dangling exponent", "1e", std::nullopt},
    {"bracket", "[1+2]", std::nullopt},
    {"out of range", "1e999", std::nullopt},
};

// The LocaleGuard member is built before each test body and restores the previous default locale
// when the fixture is destroyed, so one instantiation's locale never leaks into the next.
class NumberTextTest : public ::testing::TestWithParam<QLocale> {
protected:
    LocaleGuard m_locale{GetParam()};
};

// Any single mark among point, comma, semicolon, colon, apostrophe and backquote is a decimal
// mark. Two marks, even two different ones, are refused, so "1,000.5" is refused. Blank text gives
// the default "0".
TEST_P(NumberTextTest, getDoubleReadsAnyMarkAndRefusesTheRest) {
    for (const ReadCase &c : readCases) {
        SCOPED_TRACE(c.name);
        if (c.value) {
            EXPECT_DOUBLE_EQ(getDouble(QString::fromLatin1(c.text), QStringLiteral("0")), *c.value);
        } else {
            EXPECT_THROW(getDouble(QString::fromLatin1(c.text), QStringLiteral("0")), NumberFormatError);
        }
    }
}

// The reader's one-pass version must agree with getDouble(getRegionValue(...)) on every text,
// or the preview and the number fields would disagree about the same file.
TEST_P(NumberTextTest, fastReaderAgreesWithGetDouble) {
    // The separator is read once under the active locale and passed to both readDecimal overloads,
    // as the slow path sees it through getRegionValue.
    const char16_t separator = localeDecimalSeparator();
    for (const ReadCase &c : readCases) {
        SCOPED_TRACE(c.name);
        const std::optional<double> fast = NumberText::readDecimal(std::string_view(c.text), separator);
        const QString wide = QString::fromLatin1(c.text);
        // The QString's UTF-16 buffer is viewed in place as char16_t, so the wide overload reads
        // the same characters as the narrow one.
        const std::optional<double> fastWide = NumberText::readDecimal(
            std::u16string_view(reinterpret_cast<const char16_t *>(wide.utf16()), wide.size()), separator);
        std::optional<double> slow;
        // A refusal on the slow path is turned into nullopt, so the three readers are compared as
        // optionals.
        try {
            slow = getDouble(getRegionValue(wide, QStringLiteral("0")), QStringLiteral("0"));
        } catch (const NumberFormatError &) {
        }
        // ASSERT stops here on disagreement, because the dereferences below need all three values
        // to be present.
        ASSERT_EQ(fast.has_value(), slow.has_value());
        ASSERT_EQ(fastWide.has_value(), slow.has_value());
        if (slow) {
            EXPECT_DOUBLE_EQ(*fast, *slow);
            EXPECT_DOUBLE_EQ(*fastWide, *slow);
        }
    }
}

TEST_P(NumberTextTest, getRegionValueTurnsTheMarkIntoTheLocaleSeparator) {
    // Under Point the mark becomes '.', and under Comma it becomes ','. " 1,5 " is trimmed and
    // then gives "1.5" or "1,5".
    const QString sep{QChar(localeDecimalSeparator())};
    EXPECT_EQ(getRegionValue(QStringLiteral(" 1,5 "), QStringLiteral("0")),
              QStringLiteral("1") + sep + QStringLiteral("5"));
    EXPECT_EQ(getRegionValue(QStringLiteral("1;5"), QStringLiteral("0")),
              QStringLiteral("1") + sep + QStringLiteral("5"));
    EXPECT_EQ(getRegionValue(QStringLiteral(".5"), QStringLiteral("0")),
              QStringLiteral("0") + sep + QStringLiteral("5"));
    EXPECT_EQ(getRegionValue(QStringLiteral("12"), QStringLiteral("0")), QStringLiteral("12"));
    // Blank text gives the default text as it stands, without reading it.
    EXPECT_EQ(getRegionValue(QStringLiteral("  "), QStringLiteral("7")), QStringLiteral("7"));
    // Every occurrence of the mark is turned, so a doubled mark stays visibly wrong.
    EXPECT_EQ(getRegionValue(QStringLiteral("1;2;3"), QStringLiteral("0")),
              QStringLiteral("1") + sep + QStringLiteral("2") + sep + QStringLiteral("3"));
}

TEST_P(NumberTextTest, getDoubleOfBlankGivesTheDefault) {
    // The default is written with a comma, yet it reads as 0.25 under either locale, because it
    // goes through the same mark rules.
    EXPECT_DOUBLE_EQ(getDouble(QString(), QStringLiteral("0,25")), 0.25);
    EXPECT_DOUBLE_EQ(getDouble(QStringLiteral(" "), QStringLiteral("4.25")), 4.25);
}

TEST_P(NumberTextTest, conversionErrorNamesTheText) {
    try {
        getDouble(QStringLiteral(" 1.2.3 "), QStringLiteral("0"));
        FAIL() << "no error";
    } catch (const NumberFormatError &e) {
        // The message quotes the trimmed text, without the surrounding blanks.
        EXPECT_EQ(e.message(), QStringLiteral("'1.2.3' is not a number"));
    }
    // A long text is quoted by its first 40 characters, so the message stays readable.
    try {
        // 50 sevens and two points make 52 characters. The quote keeps the first 40, then adds the
        // single character 0x2026.
        getDouble(QString(50, u'7') + QStringLiteral(".."), QStringLiteral("0"));
        FAIL() << "no error";
    } catch (const NumberFormatError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("'") + QString(40, u'7') + QChar(0x2026) +
                                   QStringLiteral("' is not a number"));
    }
}

// Values are rounded to four decimals with a point and no grouping. 0.00005 rounds up to "0.0001"
// and 2.5e-5 down to "0.0000". -0.00001 gives "0.0000" with no minus sign.
TEST_P(NumberTextTest, getGCodeFormatIgnoresTheLocale) {
    const struct {
        double value;
        const char *text;
    } cases[] = {
        {1.5, "1.5000"},        {-0.25, "-0.2500"},   {0, "0.0000"},       {12345.67891, "12345.6789"},
        {1e7, "10000000.0000"}, {-0.00001, "0.0000"}, {0.00005, "0.0001"}, {2.5e-5, "0.0000"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(getGCodeFormat(c.value), QString::fromLatin1(c.text));
    }
}

// Each instantiation is named "Point" or "Comma" from the locale's decimal point, so a failure
// shows which locale it ran under.
INSTANTIATE_TEST_SUITE_P(Separators, NumberTextTest,
                         ::testing::Values(LocaleGuard::point(), LocaleGuard::comma()), [](const auto &info) {
                             return info.param.decimalPoint() == QStringLiteral(",") ? std::string("Comma")
                                                                                     : std::string("Point");
                         });

} // namespace
