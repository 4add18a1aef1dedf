/*
 * Tests TDebugPanel against the log kept by DrovoLink. While the panel is shown, RefreshControls
 * brings new entries into the list with the newest first. A double click clears the list only, not
 * the log. The copy button puts a "Log date:" line on the clipboard, followed by the whole log,
 * newest first, each entry ending in CRLF, and then one more CRLF.
 */
#include "app/DebugPanel.h"

#include "controller/DrovoLink.h"

#include "support/SimSettingsFile.h"

#include <QApplication>
#include <QClipboard>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class DebugPanelTest : public ::testing::Test {
protected:
    QStringList listed() const {
        QStringList lines;
        for (int i = 0; i < panel.LogListBox()->count(); ++i)
            lines.append(panel.LogListBox()->item(i)->text());
        return lines;
    }

    SimSettingsFile sim{""}; // a fresh controller: its log is empty
    TDebugPanel panel;
};

TEST_F(DebugPanelTest, AnEmptyLogCopiesTheDateLineAndTwoLineBreaksOnly) {
    ASSERT_EQ(DrovoLink::logCount(), 0);
    panel.CopyLogToClipboardButton()->click();
    const QString copied = QApplication::clipboard()->text();
    // \A and \z anchor the match to the whole clipboard text: one non-empty date line and two
    // CRLF, with nothing after them.
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("\\ALog date: [^\\r\\n]+\\r\\n\\r\\n\\z")).match(copied).hasMatch())
        << copied.toStdString();
}

TEST_F(DebugPanelTest, NewestEntriesComeFirstWhileShownAndTheCopyHoldsTheWholeLog) {
    DrovoLink::logAdd(QStringLiteral("first"));
    DrovoLink::logAdd(QStringLiteral("second"));
    EXPECT_FALSE(panel.IsShown);
    panel.show();
    EXPECT_TRUE(panel.IsShown);
    // Entries added before show() appear once the panel is shown.
    EXPECT_EQ(listed(), (QStringList{QStringLiteral("second"), QStringLiteral("first")}));
    DrovoLink::logAdd(QStringLiteral("third"));
    // An entry added while the panel is shown appears only after RefreshControls.
    panel.RefreshControls();
    EXPECT_EQ(listed(),
              (QStringList{QStringLiteral("third"), QStringLiteral("second"), QStringLiteral("first")}));

    // The list is cleared, the copy still holds everything.
    QTest::mouseDClick(panel.LogListBox()->viewport(), Qt::LeftButton, {},
                       panel.LogListBox()->viewport()->rect().bottomRight() - QPoint(4, 4));
    EXPECT_TRUE(listed().isEmpty());
    panel.CopyLogToClipboardButton()->click();
    // Cleared entries still reach the clipboard, each ending in CRLF, with one more CRLF at the
    // end.
    EXPECT_TRUE(
        QApplication::clipboard()->text().endsWith(QStringLiteral("\r\nthird\r\nsecond\r\nfirst\r\n\r\n")));
    panel.hide();
    EXPECT_FALSE(panel.IsShown);
}

TEST_F(DebugPanelTest, AfterClearingTheListStaysEmptyUntilANewEntryComes) {
    DrovoLink::logAdd(QStringLiteral("old"));
    panel.show();
    // Calling the handler directly does the same as the double click in the test above.
    panel.LogListBoxDblClick();
    panel.RefreshControls();
    EXPECT_TRUE(listed().isEmpty()) << "cleared entries do not come back";
    DrovoLink::logAdd(QStringLiteral("new"));
    panel.RefreshControls();
    EXPECT_EQ(listed(), QStringList{QStringLiteral("new")});
}

} // namespace
