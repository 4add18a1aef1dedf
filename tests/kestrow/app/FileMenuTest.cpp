#include "app/FileMenu.h"

#include <QFile>
#include <QMenu>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class FileMenuTest : public ::testing::Test {
protected:
    FileMenuTest() {
        menu.addSeparator()->setProperty("fixedEntry", true);
        menu.addAction(QStringLiteral("Add To Favorites"))->setProperty("fixedEntry", true);
    }
    QStringList list;
    QMenu menu;
    QStringList chosen;
    FileMenu files{list, &menu, [this](const QString &name) { chosen.append(name); }};
};

TEST_F(FileMenuTest, StoredEntriesAppearFromLastToFirstAfterARestart) {
    list = {QStringLiteral("/jobs/first.tap"), QStringLiteral("/jobs/second.tap"),
            QStringLiteral("/jobs/third.tap")};
    files.fillMenu();
    EXPECT_EQ(files.menuCaptions(),
              (QStringList{QStringLiteral("/jobs/third.tap"), QStringLiteral("/jobs/second.tap"),
                           QStringLiteral("/jobs/first.tap")}));
    EXPECT_EQ(list.size(), 3) << "filling the menu does not change the list";
    EXPECT_EQ(menu.actions().last()->text(), QStringLiteral("Add To Favorites"));
}

TEST_F(FileMenuTest, AddingMakesTheEntryNewestWithoutDuplicates) {
    files.add(QStringLiteral("/jobs/a.tap"), true);
    files.add(QStringLiteral("/jobs/b.tap"), true);
    files.add(QStringLiteral("/jobs/a.tap"), true);
    EXPECT_EQ(list, (QStringList{QStringLiteral("/jobs/a.tap"), QStringLiteral("/jobs/b.tap")}));
    EXPECT_EQ(files.menuCaptions(), list);
}

TEST_F(FileMenuTest, TheNewestEntryAgainChangesNothing) {
    files.add(QStringLiteral("/jobs/a.tap"), true);
    files.add(QStringLiteral("/jobs/b.tap"), true);
    const QStringList captions = files.menuCaptions();
    files.add(QStringLiteral("/jobs/b.tap"), true);
    EXPECT_EQ(list, (QStringList{QStringLiteral("/jobs/b.tap"), QStringLiteral("/jobs/a.tap")}));
    EXPECT_EQ(files.menuCaptions(), captions);
}

TEST_F(FileMenuTest, NamesOfSevenCharactersOrFewerAreNeverAdded) {
    files.add(QStringLiteral("/a.tap7"), true);
    files.add(QString(), true);
    EXPECT_TRUE(list.isEmpty());
    EXPECT_TRUE(files.menuCaptions().isEmpty());
    files.add(QStringLiteral("/ab.tap7"), true);
    EXPECT_EQ(list.size(), 1);
}

TEST_F(FileMenuTest, ChoosingAnEntryHandsOverItsNameWithoutAmpersands) {
    files.add(QStringLiteral("/jobs/R&D.tap"), true);
    menu.actions().first()->trigger();
    EXPECT_EQ(chosen, QStringList{QStringLiteral("/jobs/RD.tap")});
}

} // namespace
