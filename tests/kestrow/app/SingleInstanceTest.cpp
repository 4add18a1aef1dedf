#include "app/SingleInstance.h"

#include "support/HangGuard.h"

#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

QByteArray message(const QByteArray &payload) {
    const quint32 size = quint32(payload.size());
    const char header[4] = {char(size >> 24), char(size >> 16), char(size >> 8), char(size)};
    return QByteArray(header, 4) + payload;
}

// Each test in a runtime folder of its own, so a Kestrow in use and parallel runs do not meet.
class SingleInstanceSocketTest : public ::testing::Test {
protected:
    SingleInstanceSocketTest() {
        m_savedRuntime = qgetenv("XDG_RUNTIME_DIR");
        m_savedTemp = qgetenv("TMPDIR");
        ::chmod(QFile::encodeName(m_runtime.path()).constData(), 0700);
        qputenv("XDG_RUNTIME_DIR", m_runtime.path().toUtf8());
    }
    ~SingleInstanceSocketTest() override {
        restore("XDG_RUNTIME_DIR", m_savedRuntime);
        restore("TMPDIR", m_savedTemp);
    }
    static void restore(const char *name, const QByteArray &value) {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }

    // A client that speaks the protocol by hand, so this thread keeps serving the listener.
    bool connectClient(QLocalSocket &socket) const {
        socket.connectToServer(SingleInstance(m_name).socketPath());
        return socket.waitForConnected(HangGuardMs);
    }
    static bool answered(QLocalSocket &socket, qint64 bytes = 1) {
        return QTest::qWaitFor([&] { return socket.bytesAvailable() >= bytes; }, HangGuardMs);
    }
    // Hand-offs reach the handler from the event loop, after they are answered.
    static bool handedOn(const QStringList &received, qsizetype count) {
        return QTest::qWaitFor([&] { return received.size() == count; }, HangGuardMs);
    }

    QTemporaryDir m_runtime;
    QByteArray m_savedRuntime;
    QByteArray m_savedTemp;
    const QString m_name =
        QStringLiteral("kestrow-test-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
};

TEST_F(SingleInstanceSocketTest, theSocketLivesInAFolderOnlyItsUserCanEnter) {
    SingleInstance first(m_name);
    ASSERT_TRUE(first.listen());
    const QString path = first.socketPath();
    EXPECT_TRUE(path.startsWith(m_runtime.path() + QLatin1Char('/'))) << path.toStdString();
    struct stat folder {};
    ASSERT_EQ(::lstat(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), &folder), 0);
    EXPECT_EQ(folder.st_mode & 0777, 0700u);
    EXPECT_EQ(folder.st_uid, ::getuid());
}

// Regression: the socket was in /tmp under a predictable name; another user could create it
// first and receive every file name the operator opened. Without a runtime folder the socket goes
// to the user's own cache, and even there a folder others could enter is refused.
TEST_F(SingleInstanceSocketTest, aFolderOthersCouldEnterIsNeverUsed) {
    QTemporaryDir temp;
    qunsetenv("XDG_RUNTIME_DIR");
    qputenv("TMPDIR", temp.path().toUtf8());
    // The tests' own cache folder (test mode), never the operator's.
    const QString own = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
                        QStringLiteral("/kestrow-instance");
    const auto tidy = qScopeGuard([&] {
        QFile::remove(own);
        QDir(own).removeRecursively();
    });
    const QString elsewhere = temp.path() + QStringLiteral("/elsewhere");
    const struct {
        const char *name;
        std::function<void()> prepare;
    } cases[] = {
        {"open to everyone",
         [&] {
             QDir().mkpath(own);
             ::chmod(QFile::encodeName(own).constData(), 0777);
         }},
        {"a link to a folder chosen by someone else",
         [&] {
             QDir().mkpath(elsewhere);
             ::chmod(QFile::encodeName(elsewhere).constData(), 0700);
             QFile::link(elsewhere, own);
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(own);
        QDir(own).removeRecursively();
        c.prepare();
        EXPECT_TRUE(SingleInstance::socketFolder().isEmpty());
        SingleInstance instance(m_name);
        EXPECT_EQ(instance.claimOrHandOff(QStringLiteral(" a.tap"), 500), SingleInstance::Start::Unavailable);
        EXPECT_TRUE(QDir(elsewhere).isEmpty());
    }
    // Without a runtime folder a private one of our own is made in the user's cache, and nothing
    // in the temporary folder all users share.
    QFile::remove(own);
    QDir(own).removeRecursively();
    EXPECT_EQ(SingleInstance::socketFolder(), own);
    EXPECT_TRUE(QDir(temp.path()).entryList({QStringLiteral("kestrow*")}).isEmpty());
}

// Regression: a second start during the connection question found no listener, started a second
// full program and then removed the first one's live socket.
TEST_F(SingleInstanceSocketTest, theNameIsClaimedEarlyAndHandOffsWaitForTheHandler) {
    SingleInstance first(m_name);
    ASSERT_EQ(first.claimOrHandOff(QString(), 500), SingleInstance::Start::Claimed);

    QLocalSocket socket;
    ASSERT_TRUE(connectClient(socket));
    socket.write(message(" /jobs/early.tap"));
    ASSERT_TRUE(answered(socket)) << "taken and answered before any window exists";

    SingleInstance second(m_name);
    EXPECT_FALSE(second.listen()) << "a socket that answers is never replaced";

    QStringList received;
    first.setHandler([&](const QString &text) { received.append(text); });
    EXPECT_EQ(received, QStringList{QStringLiteral(" /jobs/early.tap")});

    QLocalSocket again;
    ASSERT_TRUE(connectClient(again)) << "the first instance's socket is still there";
    again.write(message(" /jobs/later.tap"));
    ASSERT_TRUE(answered(again));
    EXPECT_TRUE(handedOn(received, 2));
}

TEST_F(SingleInstanceSocketTest, aSocketLeftBehindByAnEndedInstanceIsReplaced) {
    const QString path = SingleInstance(m_name).socketPath();
    ASSERT_FALSE(path.isEmpty());
    {
        // Bound and closed without removing the file, as a crashed instance leaves it.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray encoded = QFile::encodeName(path);
        std::memcpy(address.sun_path, encoded.constData(), size_t(encoded.size()));
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
        ::close(fd);
    }
    ASSERT_TRUE(QFileInfo::exists(path));
    SingleInstance first(m_name);
    EXPECT_TRUE(first.listen());
}

TEST_F(SingleInstanceSocketTest, everyMessageOnAConnectionIsHandledInTurn) {
    SingleInstance first(m_name);
    QStringList received;
    bool insideHandler = false;
    QLocalSocket socket;
    ASSERT_TRUE(first.listen([&](const QString &text) {
        EXPECT_FALSE(insideHandler) << "a hand-off arrived inside another";
        insideHandler = true;
        received.append(text);
        // The handler waits in the event loop, as a file load does; more arrives meanwhile.
        QTest::qWait(50);
        insideHandler = false;
    }));
    ASSERT_TRUE(connectClient(socket));
    socket.write(message(" one.tap") + message(" two.tap"));
    socket.flush();
    QTest::qWait(10);
    socket.write(message(" three.tap"));
    ASSERT_TRUE(answered(socket, 3));
    EXPECT_TRUE(handedOn(received, 3));
    EXPECT_EQ(received, (QStringList{QStringLiteral(" one.tap"), QStringLiteral(" two.tap"),
                                     QStringLiteral(" three.tap")}));
}

// Regression: a large file handed over took seconds to load; the second start had its answer, ended,
// and its connection was deleted under the signal that had called the handler: the program crashed.
TEST_F(SingleInstanceSocketTest, aSenderThatGoesAwayWhileItsFileIsHandledLeavesTheInstanceSound) {
    SingleInstance first(m_name);
    QLocalSocket socket;
    QStringList received;
    bool answeredBeforeHandled = false;
    ASSERT_TRUE(first.listen([&](const QString &text) {
        answeredBeforeHandled = socket.bytesAvailable() >= 1 || socket.waitForReadyRead(HangGuardMs);
        socket.abort();
        // The load waits in the event loop, where the closed connection is cleaned up.
        QTest::qWait(100);
        received.append(text);
    }));
    ASSERT_TRUE(connectClient(socket));
    socket.write(message(" /jobs/large.tap"));
    socket.flush();
    EXPECT_TRUE(handedOn(received, 1));
    EXPECT_TRUE(answeredBeforeHandled) << "the sender has its answer without waiting for the load";
    EXPECT_EQ(received, QStringList{QStringLiteral(" /jobs/large.tap")});

    QLocalSocket next;
    ASSERT_TRUE(connectClient(next)) << "the instance still serves";
    next.write(message(" /jobs/next.tap"));
    EXPECT_TRUE(answered(next));
    EXPECT_TRUE(handedOn(received, 2));
}

TEST_F(SingleInstanceSocketTest, aConnectionThatStallsOrOversendsIsDropped) {
    SingleInstance first(m_name);
    first.setMessageTimeout(200);
    QStringList received;
    ASSERT_TRUE(first.listen([&](const QString &text) { received.append(text); }));

    const struct {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"a header without its body", QByteArray("\0\0\0\x20 /jobs/", 11)},
        {"nothing at all", QByteArray()},
        {"a length beyond the limit", QByteArray("\x7f\0\0\0 /jobs/a.tap", 16)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QLocalSocket socket;
        ASSERT_TRUE(connectClient(socket));
        socket.write(c.bytes);
        socket.flush();
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return socket.state() == QLocalSocket::UnconnectedState; }, HangGuardMs))
            << "hung";
        EXPECT_EQ(socket.bytesAvailable(), 0) << "never answered";
    }
    EXPECT_TRUE(received.isEmpty());
}

} // namespace
