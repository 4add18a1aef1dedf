/*
 * Tests the number-field key filters and `subStr`. `KeyPressForFloatNeg` and `KeyPressForFloatPos`
 * take the text, the selected text, the caret and the key by reference, and show a refused key by
 * leaving it a null `QChar`. Every key case goes through both filters, so the table records where
 * the signed and the positive filter differ. That difference shows only for the minus sign, which
 * the positive filter always refuses. `LocaleGuard` fixes the decimal separator for the whole
 * test.
 */
#include "kestrow/gcode/LocaleGuard.h"

#include "gcode/StringUtilities.h"

#include <gtest/gtest.h>

namespace {

// One key press: the field's text, the part selected, the caret position, the key, and whether
// each filter should keep the key.
struct KeyCase {
    const char *name;
    const char *text;
    const char *selected;
    int caret;
    char16_t key;
    bool signedAccepts;
    bool positiveAccepts;
};

TEST(StringUtilitiesTest, keyFiltersKeepNumberFieldsNumeric) {
    LocaleGuard locale(LocaleGuard::point());
    // A separator is refused when the text already has one, unless the selection holds it and
    // would be replaced: "1.5" with "." selected accepts a new point.
    const KeyCase cases[] = {
        {"second separator", "1.5", "", 3, u'.', false, false},
        {"digit", "1.5", "", 3, u'7', true, true},
        {"separator replacing the selection", "1.5", "1.5", 0, u'.', true, true},
        {"separator replacing a selected point", "1.5", ".", 1, u'.', true, true},
        {"first separator", "15", "", 1, u'.', true, true},
        {"minus at the start", "12", "", 0, u'-', true, false},
        {"minus in a one-character text", "5", "", 1, u'-', true, false},
        {"minus into an empty text", "", "", 0, u'-', true, false},
        {"minus after the start", "12", "", 1, u'-', false, false},
        {"second minus", "-12", "", 0, u'-', false, false},
        {"minus replacing the old sign", "-12", "-", 0, u'-', true, false},
        {"letter", "12", "", 2, u'a', false, false},
        {"blank", "12", "", 2, u' ', false, false},
        {"comma is no separator here", "12", "", 2, u',', false, false},
        {"backspace", "12", "", 2, 8, true, true},
        {"enter", "12", "", 2, 13, true, true},
        {"delete character", "12", "", 2, 127, true, true},
        {"digit outside ASCII", "12", "", 2, u'\u0663', false, false},
    };
    for (const KeyCase &c : cases) {
        SCOPED_TRACE(c.name);
        QChar key(c.key);
        KeyPressForFloatNeg(QString::fromLatin1(c.text), QString::fromLatin1(c.selected), c.caret, key);
        EXPECT_EQ(!key.isNull(), c.signedAccepts);
        // The key is reset before the second filter, because the first may have turned it null.
        key = QChar(c.key);
        KeyPressForFloatPos(QString::fromLatin1(c.text), QString::fromLatin1(c.selected), c.caret, key);
        EXPECT_EQ(!key.isNull(), c.positiveAccepts);
    }
}

TEST(StringUtilitiesTest, keyFiltersFollowTheLocaleSeparator) {
    LocaleGuard locale(LocaleGuard::comma());
    QChar key(u',');
    // Under the comma locale, a comma is kept in "12"; the same key is then refused in "1,2",
    // which already has a separator.
    KeyPressForFloatPos(QStringLiteral("12"), {}, 2, key);
    EXPECT_EQ(key, QChar(u','));
    KeyPressForFloatPos(QStringLiteral("1,2"), {}, 3, key);
    EXPECT_TRUE(key.isNull());
    // A point is no separator under the comma locale, so it is refused like any other letter.
    key = QChar(u'.');
    KeyPressForFloatNeg(QStringLiteral("12"), {}, 2, key);
    EXPECT_TRUE(key.isNull());
}

TEST(StringUtilitiesTest, subStrIsOneBasedTrimmedAndClipped) {
    const struct {
        const char *name;
        int start, count;
        const char *result;
    } cases[] = {
        {"inside", 3, 4, "CDEF"},
        {"to the end", 5, 0, "EFG  H"},
        {"negative count reads to the end", 5, -1, "EFG  H"},
        {"trimmed", 7, 3, "G"},
        {"past the end is clipped", 9, 50, "H"},
        {"start past the end", 20, 2, ""},
        {"start before the text", 0, 2, "AB"},
    };
    // Positions are 1-based: G is 7 and H is 10. Start 7 with count 3 takes "G" and two blanks,
    // trimmed to "G". Start 9 with count 50 clips to " H", trimmed to "H".
    const QString text = QStringLiteral("ABCDEFG  H");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(subStr(text, c.start, c.count), QString::fromLatin1(c.result));
    }
}

} // namespace
