/*
 * Checks how the web client turns a service setting into a base address and which host setting it
 * uses. It also checks how each kind of request ends: a plain answer, a followed redirect, a
 * server error, a time-out, a closed server, an oversized answer and a slow trickle. Downloads
 * must leave no partial file behind. The server tests share a local HTTP server whose answers are
 * set per path and whose received requests are recorded.
 */
#include "web/WebClient.h"

#include "support/LocalHttpServer.h"

#include <QTemporaryDir>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

TEST(WebClientTest, TheServiceSettingIsReadAsAWebAddressOrNothing) {
    struct Case {
        const char *name;
        const char *setting;
        const char *base; // empty: no service
    };
    // A bare host or host:port gets https, and a full http address keeps its scheme but loses its
    // trailing slash. Blank text and any scheme other than http or https leave no service, and the
    // base then reads as empty text.
    const Case cases[] = {
        {"bare host", "service.example", "https://service.example"},
        {"host and port", "127.0.0.1:8080", "https://127.0.0.1:8080"},
        {"full address, slash dropped", "http://127.0.0.1:8080/site/", "http://127.0.0.1:8080/site"},
        {"empty", "  ", ""},
        {"another scheme", "ftp://service.example", ""},
        {"a file", "file:///etc", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        WebClient client;
        client.setService(QString::fromLatin1(c.setting));
        // An empty expected base means hasService must be false.
        EXPECT_EQ(client.hasService(), *c.base != 0);
        EXPECT_EQ(client.service().toString(), QString::fromLatin1(c.base));
    }
    WebClient client;
    client.setService(QStringLiteral("http://127.0.0.1:1/site"));
    // The path and its query are appended after the base's own path, so /site stays in front.
    EXPECT_EQ(client.serviceUrl(QStringLiteral("/Help/x?a=1&b=2")).toString(),
              QStringLiteral("http://127.0.0.1:1/site/Help/x?a=1&b=2"));
}

TEST(WebClientTest, TheEnvironmentVariableWinsOverThePreference) {
    // The environment variable wins while it is set. Once it is removed, the preference is used
    // with its surrounding blanks trimmed, and nothing leaks into later tests.
    qputenv(WebClient::HostVariable, "127.0.0.1:9");
    EXPECT_EQ(WebClient::configuredHost(QStringLiteral("pref.example")), QStringLiteral("127.0.0.1:9"));
    qunsetenv(WebClient::HostVariable);
    EXPECT_EQ(WebClient::configuredHost(QStringLiteral(" pref.example ")), QStringLiteral("pref.example"));
}

class WebClientServerTest : public ::testing::Test {
protected:
    LocalHttpServer server;
    WebClient client;
};

TEST_F(WebClientServerTest, AnswersRedirectsErrorsAndSilenceEachEndAsTheySay) {
    server.answer(QStringLiteral("/text"), QByteArray("v2.1 Build 30"));
    server.answer(QStringLiteral("/old"), LocalHttpServer::Answer{302, {}, "/text", 0, false});
    server.answer(QStringLiteral("/broken"), LocalHttpServer::Answer{500, "trouble", {}, 0, false});
    server.answer(QStringLiteral("/slow"), LocalHttpServer::Answer{200, "late", {}, 5000, false});

    WebClient::Reply reply = client.get(server.url(QStringLiteral("/text")));
    EXPECT_TRUE(reply.ok);
    EXPECT_EQ(reply.body, QByteArray("v2.1 Build 30"));
    ASSERT_EQ(server.requests().size(), 1);
    // Every request carries this fixed user-agent string.
    EXPECT_EQ(server.requests().first().userAgent,
              QByteArray("Mozilla/4.0 (compatible; MSIE 7.0; Windows NT 6.0; SLCC1"));

    reply = client.get(server.url(QStringLiteral("/old")));
    EXPECT_TRUE(reply.ok) << reply.error.toStdString();
    EXPECT_EQ(reply.body, QByteArray("v2.1 Build 30")) << "the redirect is followed";

    reply = client.get(server.url(QStringLiteral("/broken")));
    EXPECT_FALSE(reply.ok);
    EXPECT_FALSE(reply.error.isEmpty());

    // With a 300 ms time-out, the slow path set up above is given up. The message names the host
    // and the time-out.
    client.setTimeout(300);
    reply = client.get(server.url(QStringLiteral("/slow")));
    EXPECT_FALSE(reply.ok) << "an answer later than the time-out is given up";
    EXPECT_EQ(reply.error, QStringLiteral("No answer from 127.0.0.1 within 300 ms"));
    // The default stays at 3000 ms; only this client's time-out was changed.
    EXPECT_EQ(WebClient::DefaultTimeoutMs, 3000);

    // After close nothing listens on the port, so the request fails outright.
    server.close();
    reply = client.get(server.url(QStringLiteral("/text")));
    EXPECT_FALSE(reply.ok) << "nobody listening";
}

// An answer is read only up to its bound, in size and in time: a flood or a trickle is ended and
// told like any failure, and the window never waits for ever.
TEST_F(WebClientServerTest, AnAnswerLargerOrSlowerThanItsBoundIsEndedAndTold) {
    // 100 KiB is far over the default bound of 4096 bytes, so the answer fails and no part of the
    // body is returned.
    server.answer(QStringLiteral("/flood"), QByteArray(100 * 1024, 'v'));
    WebClient::Reply reply = client.get(server.url(QStringLiteral("/flood")));
    EXPECT_FALSE(reply.ok);
    EXPECT_EQ(reply.error,
              QStringLiteral("The answer from 127.0.0.1 was larger than 4096 bytes and was not read"));
    EXPECT_TRUE(reply.body.isEmpty());
    // Under the AnnouncementBytes bound, the same 100 KiB answer fits and is read whole.
    reply = client.get(server.url(QStringLiteral("/flood")), WebClient::AnnouncementBytes);
    EXPECT_TRUE(reply.ok) << "within its own bound: " << reply.error.toStdString();
    EXPECT_EQ(reply.body.size(), 100 * 1024);

    // A thousand bytes sent 20 ms apart would keep the answer going for about 20 s. Only the
    // total-time limit of 500 ms, reported as 0.5 s, ends it.
    LocalHttpServer::Answer trickle;
    trickle.body = QByteArray(1000, 't');
    trickle.trickleMs = 20;
    server.answer(QStringLiteral("/trickle"), trickle);
    client.setTotalTime(500);
    reply = client.get(server.url(QStringLiteral("/trickle")));
    EXPECT_FALSE(reply.ok) << "a byte now and then never reaches the no-answer time-out";
    EXPECT_EQ(reply.error, QStringLiteral("No whole answer from 127.0.0.1 within 0.5 s"));

    const QTemporaryDir folder;
    const QString target = folder.filePath(QStringLiteral("manual.pdf"));
    // A download bounded to 1024 bytes refuses the 100 KiB answer and leaves no file at the
    // target.
    reply = client.download(server.url(QStringLiteral("/flood")), target, 1024);
    EXPECT_FALSE(reply.ok);
    EXPECT_FALSE(QFile::exists(target)) << "nothing of a download over its bound is kept";
}

// A download that fails leaves neither the file nor a piece of it.
TEST_F(WebClientServerTest, ADownloadIsRenamedIntoPlaceOnlyWhenComplete) {
    QTemporaryDir folder;
    // The Documents folder does not exist yet; the successful download below is expected to land
    // in it.
    const QString path = folder.filePath(QStringLiteral("Documents/manual.pdf"));
    server.answer(QStringLiteral("/manual.pdf"), QByteArray("%PDF whole manual"));
    server.answer(QStringLiteral("/gone.pdf"), LocalHttpServer::Answer{500, "half a manual", {}, 0, false});

    WebClient::Reply reply = client.download(server.url(QStringLiteral("/gone.pdf")), path);
    EXPECT_FALSE(reply.ok);
    EXPECT_FALSE(QFile::exists(path));
    // Hidden files are included in the listing, so a dot-named temporary file would also be
    // caught.
    EXPECT_TRUE(QDir(folder.filePath(QStringLiteral("Documents")))
                    .entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot)
                    .isEmpty())
        << "no temporary file is left behind";

    reply = client.download(server.url(QStringLiteral("/manual.pdf")), path);
    ASSERT_TRUE(reply.ok) << reply.error.toStdString();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("%PDF whole manual"));
}

} // namespace
