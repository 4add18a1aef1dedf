/*
 * Checks that version strings compare by their numbers. A server answer counts as newer only when
 * the major, minor and build numbers, and then the trailing letter, say so. It also checks that a
 * running beta is turned into the release form before it is compared.
 */
#include "web/VersionText.h"

#include <gtest/gtest.h>

namespace {

// Regression: versions were compared as text, so "Build 100" sorted before "Build 25" and a newer
// build was offered as possibly older.
TEST(VersionTextTest, VersionsCompareByTheirNumbersThenTheSuffix) {
    // Each case gives the server's answer, the running program's version and whether the answer is
    // newer. Answers that hold no version at all, such as an error page or empty text, must never
    // count as newer.
    struct Case {
        const char *name;
        const char *server;
        const char *local;
        bool newer;
    };
    const Case cases[] = {
        {"more build digits", "v2.1 Build 100", "v2.1 Build 25 f", true},
        {"fewer build digits", "v2.1 Build 25 f", "v2.1 Build 100", false},
        {"minor 10 after minor 9", "v2.10 Build 1", "v2.9 Build 99", true},
        {"major first", "v3.0 Build 1", "v2.1 Build 25 f", true},
        {"later suffix", "v2.1 Build 25 g", "v2.1 Build 25 f", true},
        {"no suffix before a suffix", "v2.1 Build 25", "v2.1 Build 25 f", false},
        {"the same version", "v2.1 Build 25 f", "v2.1 Build 25 f", false},
        {"older build", "v2.1 Build 9", "v2.1 Build 25 f", false},
        {"no version at all", "<html>error</html>", "v2.1 Build 25 f", false},
        {"empty answer", "", "v2.1 Build 25 f", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(VersionText::isNewer(QString::fromLatin1(c.server), QString::fromLatin1(c.local)), c.newer);
    }
}

TEST(VersionTextTest, ABetaProgramIsComparedAsThatBuildOfARelease) {
    // A running beta offered a release is compared as the build with its own number. Offered a
    // beta, it keeps the word Beta.
    EXPECT_EQ(VersionText::comparedLocal(QStringLiteral("v2.1 Beta 30"), QStringLiteral("v2.1 Build 26")),
              QStringLiteral("v2.1 Build 30"));
    EXPECT_EQ(VersionText::comparedLocal(QStringLiteral("v2.1 Beta 30"), QStringLiteral("v2.1 Beta 31")),
              QStringLiteral("v2.1 Beta 30"))
        << "a beta offered to a beta keeps the word";
    EXPECT_TRUE(VersionText::isNewer(QStringLiteral("v2.1 Beta 31"), QStringLiteral("v2.1 Beta 30")));
    // Build 26 offered to beta 30 becomes Build 26 against Build 30, so it is not newer.
    EXPECT_FALSE(VersionText::isNewer(
        QStringLiteral("v2.1 Build 26"),
        VersionText::comparedLocal(QStringLiteral("v2.1 Beta 30"), QStringLiteral("v2.1 Build 26"))));
    // The program's own version must parse as 2, 1, 25 with the letter f. This is the local
    // version used in the cases above.
    const auto parts = VersionText::parse(QString::fromLatin1(VersionText::ProgramVersion));
    ASSERT_TRUE(parts);
    EXPECT_EQ(parts->major, 2);
    EXPECT_EQ(parts->minor, 1);
    EXPECT_EQ(parts->build, 25);
    EXPECT_EQ(parts->suffix, QStringLiteral("f"));
}

} // namespace
