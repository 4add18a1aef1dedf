/*
 * Drives the update check and document fetching against a local HTTP server that plays the update
 * service. Scripted dialogs must appear in the expected order and answer with the given button.
 * Opening an address, ending the program and showing the new-version link are replaced by hooks
 * that only record, so each test can check what would have happened. Downloads go to a temporary
 * storage folder, and the server's request log shows which addresses were asked for.
 */
#include "web/WebExtras.h"

#include "web/WebClient.h"

#include "support/LocalHttpServer.h"
#include "support/ScriptedDialogs.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class WebExtrasTest : public ::testing::Test {
protected:
    // The client's service is the local server, so every service path in the tests is answered
    // there. The storage path is passed with a trailing slash.
    WebExtrasTest() {
        client.setService(server.base());
        WebExtras::Hooks hooks;
        hooks.open = [this](const QUrl &address) { opened.append(address); };
        hooks.endProgram = [this] { ++programEnded; };
        hooks.showNewVersionLink = [this](bool shown) { newVersionLink = shown; };
        extras = std::make_unique<WebExtras>(client, storage.path() + u'/', std::move(hooks));
    }
    // Builds the expected absolute path of a file inside the storage folder.
    QString stored(const QString &relative) const { return storage.path() + u'/' + relative; }

    LocalHttpServer server;
    WebClient client;
    ScriptedDialogsGuard dialogs;
    QTemporaryDir storage;
    std::unique_ptr<WebExtras> extras;
    QList<QUrl> opened;
    int programEnded = 0;
    bool newVersionLink = false;
};

TEST_F(WebExtrasTest, ANewerVersionIsOfferedAndItsDownloadOpensBeforeTheProgramEnds) {
    // The version answer ends in CR LF; the dialog below shows it without them.
    server.answer(QStringLiteral("/Help/getKestrow_Version"), QByteArray("v2.1 Build 100\r\n"));
    const QByteArray link = server.base().toLatin1() + "/Downloads/KestrowSetup.exe";
    server.answer(QStringLiteral("/Help/getKestrow_Link"), link);
    // The bracketed local version is the program's own. Choosing Yes leads to the link being
    // fetched and opened.
    dialogs->expect(QStringLiteral("[v2.1 Build 100] is available and may be newer than this version "
                                   "[v2.1 Build 25 f].\nWould you like to download it now?"),
                    DialogButton::Yes, QStringLiteral("Confirm"));
    extras->getSoftware(QString(), WebExtras::StartedBy::ProgramStart);
    EXPECT_TRUE(newVersionLink);
    EXPECT_EQ(opened, QList<QUrl>{QUrl(QString::fromLatin1(link))});
    EXPECT_EQ(programEnded, 1);
    // Only the version and the link are asked for. The setup file is handed to the open hook, not
    // downloaded.
    EXPECT_EQ(server.paths(), (QStringList{QStringLiteral("/Help/getKestrow_Version"),
                                           QStringLiteral("/Help/getKestrow_Link")}));
}

TEST_F(WebExtrasTest, AnOlderVersionIsOfferedAnywayOnlyWhenTheOperatorAsks) {
    // The Beta channel is appended to the version path. Build 9 is older than the local Build 25
    // f.
    server.answer(QStringLiteral("/Help/getKestrow_VersionBeta"), QByteArray("v2.1 Build 9"));
    extras->getSoftware(QStringLiteral("Beta"), WebExtras::StartedBy::ProgramStart);
    EXPECT_TRUE(dialogs->shown().isEmpty()) << "at start only a newer version is offered";

    dialogs->expect(QStringLiteral("[v2.1 Build 9] is available and may not be newer than this version "
                                   "[v2.1 Build 25 f].\nWould you like to download it anyway?"),
                    DialogButton::No);
    // When the operator asks, an older version is offered with "may not be newer" and "anyway".
    // Answering No leaves the link hidden, opens nothing and keeps the program running.
    extras->getSoftware(QStringLiteral("Beta"), WebExtras::StartedBy::Operator);
    EXPECT_FALSE(newVersionLink);
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(programEnded, 0);
}

TEST_F(WebExtrasTest, AFailedCheckIsToldAndNothingEnds) {
    server.answer(QStringLiteral("/Help/getKestrow_Version"),
                  LocalHttpServer::Answer{500, "trouble", {}, 0, false});
    // A 500 answer first shows the server's status text, then the general failure message.
    dialogs->expect(QStringLiteral("Internal Server Error"));
    dialogs->expect(QStringLiteral("The version check failed. Please try again later"));
    extras->getSoftware(QString(), WebExtras::StartedBy::Operator);

    // The service answers, but its download address is no web address: the program stays.
    server.answer(QStringLiteral("/Help/getKestrow_Version"), QByteArray("v9.0 Build 1"));
    server.answer(QStringLiteral("/Help/getKestrow_Link"), QByteArray("file:///etc/passwd"));
    // The expected texts here are fragments of the full dialog messages.
    dialogs->expect(QStringLiteral("is available and may be newer"), DialogButton::Yes);
    // Yes is chosen, but the link path returns a file address, which is refused. Nothing is opened
    // and the program does not end.
    dialogs->expect(QStringLiteral("The update service gave no web address to download from"));
    extras->getSoftware(QString(), WebExtras::StartedBy::Operator);
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(programEnded, 0);
}

TEST_F(WebExtrasTest, WithoutAServiceEveryEntrySaysSoAndNothingIsSent) {
    // An empty setting leaves the client with no service.
    client.setService(QString());
    extras->getSoftware(QString(), WebExtras::StartedBy::ProgramStart);
    EXPECT_TRUE(dialogs->shown().isEmpty()) << "the check at start stays quiet";
    dialogs->expect(QStringLiteral("No update service is configured, so the version check cannot be made."));
    extras->getSoftware(QString(), WebExtras::StartedBy::Operator);
    dialogs->expect(
        QStringLiteral("No update service is configured, so the User's Manual cannot be fetched."));
    extras->openDocument(WebExtras::Document::UserGuide);
    // Neither the quiet start check nor the two operator requests reach the server.
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(WebExtrasTest, AManualIsOfferedDownloadedAndThenOpenedFromItsLocalCopy) {
    server.answer(QStringLiteral("/Help/getKestrow_UserGuideLink"),
                  server.base().toLatin1() + "/Downloads/Pikora&#39;s%20Manual.pdf");
    server.answer(QStringLiteral("/Downloads/Pikora's%20Manual.pdf"), QByteArray("%PDF manual"));
    dialogs->expect(
        QStringLiteral("There is a new User's Manual available. Would you like to download it now?"),
        DialogButton::Yes);
    dialogs->expect(QStringLiteral("The saved file is: Documents /Pikora's Manual.pdf"));
    // The first request downloads the manual and reports the saved file, but opens nothing.
    extras->openDocument(WebExtras::Document::UserGuide);
    const QString local = stored(QStringLiteral("Documents/Pikora's Manual.pdf"));
    ASSERT_TRUE(QFile::exists(local));
    EXPECT_TRUE(opened.isEmpty());

    extras->openDocument(WebExtras::Document::UserGuide);
    EXPECT_EQ(opened, QList<QUrl>{QUrl::fromLocalFile(local)}) << "the second request opens the local copy";
}

TEST_F(WebExtrasTest, AnAddressThatCannotBeFetchedFallsBackToTheDocumentsFixedAddress) {
    server.answer(QStringLiteral("/Help/getCNCPikora_4thAxisQuickStartLink"),
                  LocalHttpServer::Answer{404, "no", {}, 0, false});
    // A 404 on the link path makes documentAddress fall back to the document's fixed address under
    // /Downloads, whose name contains blanks.
    EXPECT_EQ(extras->documentAddress(WebExtras::Document::FourthAxisQuickStart),
              server.url(QStringLiteral("/Downloads/CNC Pikora 4th Axis Quick Start.pdf")));

    // The fixed address is requested with its blanks percent-encoded, and that request is made to
    // fail with 500.
    server.answer(QStringLiteral("/Downloads/CNC%20Pikora%204th%20Axis%20Quick%20Start.pdf"),
                  LocalHttpServer::Answer{500, "half", {}, 0, false});
    dialogs->expect(QStringLiteral("There is a new 4th Axis User's Manual available."), DialogButton::Yes);
    dialogs->expect(QStringLiteral("Error Fetching & Saving File. "));
    extras->openDocument(WebExtras::Document::FourthAxisQuickStart);
    EXPECT_FALSE(QFile::exists(stored(QStringLiteral("Documents/CNC Pikora 4th Axis Quick Start.pdf"))))
        << "a failed download leaves no manual that would open later";
}

TEST_F(WebExtrasTest, AnAddressWhosePathLeavesTheStorageFolderIsRefused) {
    server.answer(QStringLiteral("/Help/getCNCPikora_4thAxisUserGuideLink"),
                  server.base().toLatin1() + "/Downloads/../../../../tmp/evil.pdf");
    dialogs->expect(QStringLiteral("was refused: its path climbs out of its folder"));
    extras->openDocument(WebExtras::Document::FourthAxisUserGuide);
    // The only request made is the one for the link.
    EXPECT_EQ(server.requests().size(), 1) << "nothing is downloaded";
    EXPECT_TRUE(opened.isEmpty());

    struct Case {
        const char *name;
        const char *address;
        const char *local; // empty: refused
    };
    // Downloads maps to the local Documents folder while Help keeps its name; percent-encoding is
    // decoded and the query dropped. Dot segments, plain or encoded, encoded backslashes, an
    // address without a file name and any scheme other than http or https give no local path.
    const Case cases[] = {
        {"a plain document", "http://h/Downloads/Manual.pdf", "Documents/Manual.pdf"},
        {"blanks", "https://h/Downloads/A%20B.pdf", "Documents/A B.pdf"},
        {"query left out", "http://h/Help/Guide.pdf?v=2", "Help/Guide.pdf"},
        {"dot segments", "http://h/Downloads/../../x.pdf", ""},
        {"encoded dot segments", "http://h/%2e%2e/%2E%2E/etc/passwd", ""},
        {"backslash trick", "http://h/Downloads/..%5C..%5Cx.pdf", ""},
        {"no file", "http://h/", ""},
        {"another scheme", "file:///etc/passwd", ""},
        {"ftp", "ftp://h/Downloads/x.pdf", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto local =
            WebExtras::localCopyPath(storage.path() + u'/', QUrl(QString::fromLatin1(c.address)));
        // An empty expected local path means the address must be refused.
        if (*c.local == 0)
            EXPECT_FALSE(local);
        else
            EXPECT_EQ(local.value_or(QString()), stored(QString::fromLatin1(c.local)));
    }
}

TEST_F(WebExtrasTest, ALocalCopyReachedThroughALinkOutsideTheFolderIsNotOpened) {
    QTemporaryDir outside;
    // An empty file outside the storage folder becomes the target of the link made below.
    QFile target(outside.filePath(QStringLiteral("Manual.pdf")));
    ASSERT_TRUE(target.open(QIODevice::WriteOnly));
    target.close();
    ASSERT_TRUE(QDir(storage.path()).mkpath(QStringLiteral("Documents")));
    // A symbolic link sits where the local copy is expected and points outside the storage folder.
    ASSERT_TRUE(QFile::link(target.fileName(), stored(QStringLiteral("Documents/Manual.pdf"))));
    server.answer(QStringLiteral("/Help/getKestrow_UserGuideLink"),
                  server.base().toLatin1() + "/Downloads/Manual.pdf");
    // The copy is found at its expected local path but resolves outside the storage folder, so it
    // is not opened.
    dialogs->expect(QStringLiteral("The local copy is not opened: it lies outside the storage folder."));
    extras->openDocument(WebExtras::Document::UserGuide);
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(WebExtrasTest, OnlyWebAddressesAreOpened) {
    // javascript: and file: addresses are refused and reach no hook. Only the https address is
    // handed to the open hook.
    EXPECT_FALSE(extras->openAddress(QUrl(QStringLiteral("javascript:alert(1)"))));
    EXPECT_FALSE(extras->openAddress(QUrl(QStringLiteral("file:///etc/passwd"))));
    EXPECT_TRUE(extras->openAddress(QUrl(QStringLiteral("https://example.com/news"))));
    EXPECT_EQ(opened, QList<QUrl>{QUrl(QStringLiteral("https://example.com/news"))});
}

} // namespace
