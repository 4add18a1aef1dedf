/*
 * Checks how TDiagnosticResults turns its ten text items into two outputs. fileText gives CRLF
 * key=value lines with empty items left out. queryText gives an ampersand-led, URL-encoded query
 * that keeps every item, empty or not. item cleans a single value. filled() sets all ten items, so
 * each test can clear or change only the ones it probes.
 */
#include "diagnostics/DiagnosticResults.h"

#include <gtest/gtest.h>

namespace {

TDiagnosticResults filled() {
    TDiagnosticResults r;
    r.isconnected = QStringLiteral("1");
    r.controllerid = QStringLiteral("123456");
    r.softwareversion = QStringLiteral("v2.1 Build 25 f");
    r.modelnum = QStringLiteral("4");
    r.firmware = QStringLiteral("2065");
    r.isprobepinactive = QStringLiteral("0");
    r.isprobepinopen = QStringLiteral("1");
    r.osname = QStringLiteral("Debian GNU/Linux 12");
    r.loadfileresults = QStringLiteral("File Loaded successfully");
    r.datesent = QStringLiteral("Sun Dec 13 05:00:00 2026");
    return r;
}

TEST(DiagnosticResultsTest, TheFileListsItemsInItsOrderWithCrLfAndNoEmptyItems) {
    TDiagnosticResults r = filled();
    // Clearing modelnum and osname shows that empty items drop out of the file while the rest keep
    // the file's fixed order, which is not the order filled() assigns them in.
    r.modelnum.clear();
    r.osname.clear();
    EXPECT_EQ(r.fileText(), QByteArray("controllerid=123456\r\n"
                                       "softwareversion=v2.1 Build 25 f\r\n"
                                       "firmware=2065\r\n"
                                       "isconnected=1\r\n"
                                       "isprobepinactive=0\r\n"
                                       "isprobepinopen=1\r\n"
                                       "loadfileresults=File Loaded successfully\r\n"
                                       "datesent=Sun Dec 13 05:00:00 2026\r\n"));
    // A record with every item empty gives an empty file, not a file of bare keys.
    EXPECT_TRUE(TDiagnosticResults().fileText().isEmpty());
}

TEST(DiagnosticResultsTest, ValuesStayOnOneLineAndWithin255Characters) {
    // A 300-character value is cut to 255. Each line break, LF or CR alike, becomes one space, so
    // the CRLF below turns into two spaces in the expected text.
    EXPECT_EQ(TDiagnosticResults::item(QString(300, u'x')).size(), 255);
    // Regression guard: a line break in a value would start a false key=value line in the file.
    EXPECT_EQ(TDiagnosticResults::item(QStringLiteral("Error on line 3:\nbad word\r\nisconnected=0")),
              QStringLiteral("Error on line 3: bad word  isconnected=0"));
}

TEST(DiagnosticResultsTest, TheQueryHoldsEveryItemInFileOrderUrlEncoded) {
    TDiagnosticResults r = filled();
    // The &, =, / and spaces are percent-encoded, so this value cannot split into extra query
    // fields.
    r.osname = QStringLiteral("A&B = C/D");
    EXPECT_EQ(r.queryText(),
              QStringLiteral("&controllerid=123456&softwareversion=v2.1%20Build%2025%20f&modelnum=4"
                             "&firmware=2065&isconnected=1&isprobepinactive=0&isprobepinopen=1"
                             "&osname=A%26B%20%3D%20C%2FD&loadfileresults=File%20Loaded%20successfully"
                             "&datesent=Sun%20Dec%2013%2005%3A00%3A00%202026"));
    // Unlike the file, the query of an empty record still carries all ten keys, each with an empty
    // value.
    EXPECT_EQ(TDiagnosticResults().queryText(),
              QStringLiteral("&controllerid=&softwareversion=&modelnum=&firmware=&isconnected="
                             "&isprobepinactive=&isprobepinopen=&osname=&loadfileresults=&datesent="));
}

} // namespace
