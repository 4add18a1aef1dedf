#include "web/Announcements.h"

#include "web/WebClient.h"

#include "support/LocalHttpServer.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class AnnouncementsTest : public ::testing::Test {
protected:
    AnnouncementsTest() { client.setService(server.base()); }
    QStringList titlesShown() const {
        QStringList titles;
        for (const QList<QVariant> &signal : shown)
            titles.append(signal.first().toString());
        return titles;
    }

    LocalHttpServer server;
    WebClient client;
    QTemporaryDir folder;
    Announcements ads{folder.filePath(QStringLiteral("Announcements.kvx"))};
    QSignalSpy shown{&ads, &Announcements::entryShown};
};

TEST_F(AnnouncementsTest, TheListRotatesEntryByEntryAndWraps) {
    server.answer(QStringLiteral("/Announcements.htm"),
                  QByteArray("New bits=https://example.com/bits\r\n"
                             "\r\n"
                             "no title line\r\n"
                             "Script=javascript:alert(1)\r\n"
                             "Class in May=http://example.com/class?a=1\r\n"));
    ads.load(client);
    ASSERT_EQ(ads.entries().size(), 2) << "lines without a title or a web address are left out";
    EXPECT_EQ(titlesShown(), QStringList{QStringLiteral("New bits")}) << "the first entry shows at once";
    EXPECT_TRUE(ads.timer().isActive());
    EXPECT_EQ(ads.timer().interval(), 15000);
    ads.AdsRotateTimer();
    ads.AdsRotateTimer();
    EXPECT_EQ(titlesShown(), (QStringList{QStringLiteral("New bits"), QStringLiteral("Class in May"),
                                          QStringLiteral("New bits")}));
    EXPECT_EQ(shown.at(1).at(1).toUrl(), QUrl(QStringLiteral("http://example.com/class?a=1")));
}

TEST_F(AnnouncementsTest, WhenTheServiceIsDownTheStoredListIsShown) {
    server.answer(QStringLiteral("/Announcements.htm"), QByteArray("Kept=https://example.com/kept\n"));
    ads.load(client);
    ASSERT_TRUE(QFile::exists(folder.filePath(QStringLiteral("Announcements.kvx"))))
        << "stored after the fetch";

    server.close();
    Announcements later(folder.filePath(QStringLiteral("Announcements.kvx")));
    QSignalSpy laterShown(&later, &Announcements::entryShown);
    later.load(client);
    ASSERT_EQ(later.entries().size(), 1);
    EXPECT_EQ(later.entries().first().title, QStringLiteral("Kept"));
    EXPECT_EQ(laterShown.size(), 1);
    EXPECT_EQ(later.stored(), later.entries()) << "the window lists the same stored entries";
}

TEST_F(AnnouncementsTest, AnEmptyListStopsTheRotation) {
    client.setService(QString());
    ads.load(client);
    EXPECT_TRUE(ads.entries().isEmpty());
    EXPECT_FALSE(ads.timer().isActive());
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_TRUE(server.requests().isEmpty()) << "without a service nothing is asked";
}

} // namespace
