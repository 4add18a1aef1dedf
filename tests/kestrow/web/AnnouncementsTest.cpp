/*
 * Tests for Announcements, which asks the web service for a list of title=address lines, keeps the
 * usable entries, shows the first at once through entryShown and then rotates through them on a
 * 15-second timer. The fetched list is stored in a file, and that stored list is shown when the
 * service cannot be reached. Each test points the WebClient at a local HTTP server and records
 * every entryShown emission with a QSignalSpy. The last test prepares hostile states of a shared
 * folder and checks that the list then goes to the operator's own file.
 */
#include "web/Announcements.h"

#include "web/WebClient.h"

#include "support/LocalHttpServer.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <iostream>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Members are built in declaration order, so the spy is attached after ads exists; the constructor
// body then points the client at the local server.
class AnnouncementsTest : public ::testing::Test {
protected:
    AnnouncementsTest() { client.setService(server.base()); }
    // The first argument of each entryShown emission is the entry's title.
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
    // Of these five lines, only two become entries: the blank line, the line without "=", and the
    // javascript: address are all left out.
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
    // Calling the timer slot directly advances the rotation without waiting; the second call wraps
    // from the last entry back to the first.
    ads.AdsRotateTimer();
    ads.AdsRotateTimer();
    EXPECT_EQ(titlesShown(), (QStringList{QStringLiteral("New bits"), QStringLiteral("Class in May"),
                                          QStringLiteral("New bits")}));
    // The title ends at the first "=", so the "=" in the query string stays part of the address.
    EXPECT_EQ(shown.at(1).at(1).toUrl(), QUrl(QStringLiteral("http://example.com/class?a=1")));
}

TEST_F(AnnouncementsTest, WhenTheServiceIsDownTheStoredListIsShown) {
    server.answer(QStringLiteral("/Announcements.htm"), QByteArray("Kept=https://example.com/kept\n"));
    ads.load(client);
    ASSERT_TRUE(QFile::exists(folder.filePath(QStringLiteral("Announcements.kvx"))))
        << "stored after the fetch";

    server.close();
    // A new instance on the same file, with the server closed, has only the stored copy to show.
    Announcements later(folder.filePath(QStringLiteral("Announcements.kvx")));
    QSignalSpy laterShown(&later, &Announcements::entryShown);
    later.load(client);
    ASSERT_EQ(later.entries().size(), 1);
    EXPECT_EQ(later.entries().first().title, QStringLiteral("Kept"));
    EXPECT_EQ(laterShown.size(), 1);
    EXPECT_EQ(later.stored(), later.entries()) << "the window lists the same stored entries";
}

TEST_F(AnnouncementsTest, AnEmptyListStopsTheRotation) {
    // An empty service address means the fetch is skipped entirely.
    client.setService(QString());
    ads.load(client);
    EXPECT_TRUE(ads.entries().isEmpty());
    EXPECT_FALSE(ads.timer().isActive());
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_TRUE(server.requests().isEmpty()) << "without a service nothing is asked";
}

// A folder all users share is treated as another user's: the list is never written through a link
// placed there, over a file another user owns, or into a folder anyone may change without the
// sticky bit; it goes to the operator's own folder instead, and the shared file is left alone.
TEST_F(AnnouncementsTest, TheSharedFileIsNeverWrittenThroughWhatAnotherUserPlaced) {
    const QByteArray list("Kept=https://example.com/kept\n");
    server.answer(QStringLiteral("/Announcements.htm"), list);
    struct Case {
        const char *name;
        // prepare returns false when the case cannot be set up, and the case is then skipped.
        std::function<bool(const QString &sharedFolder, const QString &victim)> prepare;
    };
    const Case cases[] = {
        {"a link to one of the operator's files",
         [](const QString &shared, const QString &victim) {
             // A symbolic link in the shared folder points at the operator's notes, so a write
             // that followed it would overwrite them.
             return QFile::link(victim, shared + QStringLiteral("/Announcements.kvx"));
         }},
        {"a file another user owns",
         [](const QString &shared, const QString &) {
             if (::geteuid() != 0)
                 return false; // only root can give a file away
             const QByteArray file = QFile::encodeName(shared + QStringLiteral("/Announcements.kvx"));
             QFile f(QString::fromLocal8Bit(file));
             // The comma expression closes the file before chown; uid and gid 65534 belong to a
             // user other than the operator.
             return f.open(QIODevice::WriteOnly) && f.write("theirs") == 6 && (f.close(), true) &&
                    ::chown(file.constData(), 65534, 65534) == 0;
         }},
        {"a folder anyone may change, without the sticky bit",
         [](const QString &shared, const QString &) {
             return ::chmod(QFile::encodeName(shared).constData(), 0777) == 0;
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh folders for each case, so one case's files cannot affect the next.
        QTemporaryDir shared, own, victimFolder;
        const QString victim = victimFolder.filePath(QStringLiteral("notes.txt"));
        {
            QFile f(victim);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("the operator's own notes");
        }
        if (!c.prepare(shared.path(), victim)) {
            std::cout << "[ SKIPPED  ] " << c.name << ": needs a second user, which only root can make\n";
            continue;
        }
        const QString sharedFile = shared.filePath(QStringLiteral("Announcements.kvx"));
        const QString ownFile = own.filePath(QStringLiteral("Announcements.kvx"));
        // sharedBefore stays empty when no shared file exists, as in the folder-mode case.
        QByteArray sharedBefore;
        {
            QFile f(sharedFile);
            if (f.open(QIODevice::ReadOnly))
                sharedBefore = f.readAll();
        }
        Announcements ads(sharedFile, ownFile);
        ads.load(client);
        EXPECT_EQ(ads.entries().size(), 1);
        QFile v(victim);
        ASSERT_TRUE(v.open(QIODevice::ReadOnly));
        EXPECT_EQ(v.readAll(), QByteArray("the operator's own notes"));
        QFile o(ownFile);
        ASSERT_TRUE(o.open(QIODevice::ReadOnly)) << "the list went to the operator's own folder";
        EXPECT_EQ(o.readAll(), list);
        QFile after(sharedFile);
        // The shared file is compared only if it can be opened; through the link, this reads the
        // operator's notes.
        if (after.open(QIODevice::ReadOnly)) {
            EXPECT_EQ(after.readAll(), sharedBefore) << "the shared file is left as it was";
        }
        ::chmod(QFile::encodeName(shared.path()).constData(), 0700);
    }
}

} // namespace
