/*
 * Keeps a list of recent job paths, held by reference, and mirrors it into a QMenu above the
 * entries already marked fixedEntry. fillMenu shows the first MaxShown stored lines in reverse
 * order, and never changes the list. add puts a path at the front of the list without making a
 * duplicate, and after an add menuPaths matches the list. A caption shows each "&" doubled, and
 * choosing an entry hands the stored path to the callback unchanged. Lines that cannot name a file
 * stay stored but are never offered.
 */
#include "app/FileMenu.h"

#include <QAction>
#include <QEvent>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Counts the entries put into a menu while it watches.
class ActionCounter : public QObject {
public:
    // The filter is installed on the menu, so only entries added after construction are counted.
    explicit ActionCounter(QMenu &menu) { menu.installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::ActionAdded)
            ++count;
        // Every event is passed on; none is swallowed.
        return QObject::eventFilter(watched, event);
    }
};

class FileMenuTest : public ::testing::Test {
protected:
    // The separator and "Add To Favorites" are marked fixedEntry; the file entries go above them,
    // and these two stay at the bottom.
    FileMenuTest() {
        menu.addSeparator()->setProperty("fixedEntry", true);
        menu.addAction(QStringLiteral("Add To Favorites"))->setProperty("fixedEntry", true);
    }
    QStringList list;
    QMenu menu;
    QStringList chosen;
    // files is declared after list and menu, so both exist when it is built; its callback records
    // each path chosen.
    FileMenu files{list, &menu, [this](const QString &name) { chosen.append(name); }};
};

TEST_F(FileMenuTest, StoredEntriesAppearFromLastToFirstAfterARestart) {
    list = {QStringLiteral("/jobs/first.tap"), QStringLiteral("/jobs/second.tap"),
            QStringLiteral("/jobs/third.tap")};
    files.fillMenu();
    EXPECT_EQ(files.menuPaths(),
              (QStringList{QStringLiteral("/jobs/third.tap"), QStringLiteral("/jobs/second.tap"),
                           QStringLiteral("/jobs/first.tap")}));
    EXPECT_EQ(list.size(), 3) << "filling the menu does not change the list";
    EXPECT_EQ(menu.actions().last()->text(), QStringLiteral("Add To Favorites"));
}

TEST_F(FileMenuTest, AddingMakesTheEntryNewestWithoutDuplicates) {
    files.add(QStringLiteral("/jobs/a.tap"), true);
    files.add(QStringLiteral("/jobs/b.tap"), true);
    // Adding a.tap again moves it back to the front instead of making a second entry.
    files.add(QStringLiteral("/jobs/a.tap"), true);
    EXPECT_EQ(list, (QStringList{QStringLiteral("/jobs/a.tap"), QStringLiteral("/jobs/b.tap")}));
    EXPECT_EQ(files.menuPaths(), list);
}

TEST_F(FileMenuTest, TheNewestEntryAgainChangesNothing) {
    files.add(QStringLiteral("/jobs/a.tap"), true);
    files.add(QStringLiteral("/jobs/b.tap"), true);
    const QStringList captions = files.menuPaths();
    // Adding b.tap, already first, leaves the list and the captions as they were.
    files.add(QStringLiteral("/jobs/b.tap"), true);
    EXPECT_EQ(list, (QStringList{QStringLiteral("/jobs/b.tap"), QStringLiteral("/jobs/a.tap")}));
    EXPECT_EQ(files.menuPaths(), captions);
}

TEST_F(FileMenuTest, NamesOfSevenCharactersOrFewerAreNeverAdded) {
    // "/a.tap7" is 7 characters long and the empty string is 0, so neither is added; "/ab.tap7"
    // has 8 characters and is kept.
    files.add(QStringLiteral("/a.tap7"), true);
    files.add(QString(), true);
    EXPECT_TRUE(list.isEmpty());
    EXPECT_TRUE(files.menuPaths().isEmpty());
    files.add(QStringLiteral("/ab.tap7"), true);
    EXPECT_EQ(list.size(), 1);
}

// Regression: the path was taken back from the caption with every "&" removed, so "R&D.tap"
// opened as "RD.tap" (not found) and adding it again made a second entry.
TEST_F(FileMenuTest, APathWithAnAmpersandOpensAsItIsAndIsNotDuplicated) {
    const QString path = QStringLiteral("/jobs/R&D/a&&b.tap");
    files.add(path, true);
    files.add(QStringLiteral("/jobs/other.tap"), true);
    // Index 0 is other.tap, the newest, so index 1 is the path with ampersands.
    QAction *entry = menu.actions().at(1);
    // A single "&" in a QAction caption marks a shortcut, so each one is doubled: "R&D" becomes
    // "R&&D" and "a&&b" becomes "a&&&&b".
    EXPECT_EQ(entry->text(), QStringLiteral("/jobs/R&&D/a&&&&b.tap")) << "shown with its ampersands";
    entry->trigger();
    EXPECT_EQ(chosen, QStringList{path});
    files.add(path, true);
    EXPECT_EQ(list, (QStringList{path, QStringLiteral("/jobs/other.tap")}));
    EXPECT_EQ(files.menuPaths(), list);
}

// Regression: a list of 100,000 lines was put into the menu one insert at a time and held the
// start for minutes.
TEST_F(FileMenuTest, ALongListShowsOnlyTheNewestEntriesAndKeepsTheRest) {
    for (int i = 0; i < 100000; ++i)
        list.append(QStringLiteral("/jobs/job-%1.tap").arg(i));
    // The counter is made after the fixture's two fixed entries, so it counts only what fillMenu
    // inserts.
    ActionCounter added(menu);
    files.fillMenu();
    EXPECT_LE(added.count, FileMenu::MaxShown) << "only the entries shown are put into the menu";
    const QStringList shown = files.menuPaths();
    ASSERT_EQ(shown.size(), FileMenu::MaxShown);
    // The first 50 stored lines are shown in reverse order.
    EXPECT_EQ(shown.first(), QStringLiteral("/jobs/job-49.tap")) << "newest 50, last to first";
    EXPECT_EQ(shown.last(), QStringLiteral("/jobs/job-0.tap"));
    EXPECT_EQ(list.size(), 100000);

    // Choosing an old entry again brings it to the top; the oldest shown one leaves the menu only.
    files.add(QStringLiteral("/jobs/job-70000.tap"), true);
    // Moving an entry to the front neither adds to the list nor drops anything from it.
    EXPECT_EQ(list.size(), 100000);
    EXPECT_EQ(list.first(), QStringLiteral("/jobs/job-70000.tap"));
    const QStringList after = files.menuPaths();
    ASSERT_EQ(after.size(), FileMenu::MaxShown);
    EXPECT_EQ(after.first(), QStringLiteral("/jobs/job-70000.tap"));
    // The menu stays at MaxShown entries; job-49, first in the menu before, is the one that goes,
    // and job-0 stays.
    EXPECT_FALSE(after.contains(QStringLiteral("/jobs/job-49.tap")));
    EXPECT_TRUE(after.contains(QStringLiteral("/jobs/job-0.tap")));
}

TEST_F(FileMenuTest, ALineThatCannotNameAFileStaysInTheListButIsNotOffered) {
    list = {QStringLiteral("/jobs/a.tap"), QStringLiteral("/jobs/Xb.tap"), QStringLiteral("/jobs/c.tap")};
    // Index 6 is the "X" right after "/jobs/"; it is replaced with a NUL character.
    list[1][6] = QChar(u'\0');
    files.fillMenu();
    // The other two lines are still shown in reverse order, and the middle line is left out.
    EXPECT_EQ(files.menuPaths(), (QStringList{QStringLiteral("/jobs/c.tap"), QStringLiteral("/jobs/a.tap")}));
    EXPECT_EQ(list.size(), 3);
}

} // namespace
