/*
 * Starts a private session bus with dbus-daemon and registers a fake screensaver on it from its
 * own thread. It then drives DBusSleepInhibitor over a second connection. The tests check that a
 * held inhibit is asked for once, that release hands back the returned cookie exactly once, and
 * that without the service nothing is held. Both tests skip when no dbus-daemon can be found or
 * started.
 */
#include "support/HangGuard.h"
#include "controller/DBusSleepInhibitor.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QObject>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <gtest/gtest.h>

namespace {

// The desktop's screensaver as the session bus offers it: counts what it is asked.
class FakeScreenSaver : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
public:
    // Counts and last arguments, read by the test thread after the blocking calls return.
    int inhibits = 0;
    QList<uint> released;
    QString lastApplication;
    QString lastReason;

public slots:
    uint Inhibit(const QString &application, const QString &reason) {
        ++inhibits;
        lastApplication = application;
        lastReason = reason;
        // A fixed cookie, so that the test can check release hands back exactly the value Inhibit
        // returned.
        return 4242;
    }
    void UnInhibit(uint cookie) { released.append(cookie); }
};

// A private session bus for the test, ended with it.
class TestBus {
public:
    // Leaves the address empty, and so up() false, when the executable is missing or does not
    // start and print within HangGuardMs. The first output line of --print-address is the bus
    // address.
    TestBus() {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty())
            return;
        m_daemon.start(daemon, {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                QStringLiteral("--print-address")});
        if (!m_daemon.waitForStarted(HangGuardMs) || !m_daemon.waitForReadyRead(HangGuardMs))
            return;
        m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    }
    // The named connections are dropped before the daemon is killed, so that no connection
    // outlives its bus. Both names are released even if a test made only one.
    ~TestBus() {
        QDBusConnection::disconnectFromBus(QStringLiteral("service"));
        QDBusConnection::disconnectFromBus(QStringLiteral("program"));
        m_daemon.kill();
        m_daemon.waitForFinished(5000);
    }
    TestBus(const TestBus &) = delete;
    TestBus &operator=(const TestBus &) = delete;
    bool up() const { return !m_address.isEmpty(); }
    QDBusConnection connect(const QString &name) const {
        return QDBusConnection::connectToBus(m_address, name);
    }

private:
    QProcess m_daemon;
    QString m_address;
};

} // namespace

TEST(SleepInhibitorTest, TheScreensaverIsAskedOnceAndGivenItsCookieBack) {
    TestBus bus;
    if (!bus.up())
        GTEST_SKIP() << "no dbus-daemon on this machine";
    QDBusConnection service = bus.connect(QStringLiteral("service"));
    ASSERT_TRUE(service.isConnected());
    // The service answers from a thread of its own, as another process would: the program's calls block.
    QThread serviceThread;
    auto *saverObject = new FakeScreenSaver;
    FakeScreenSaver &saver = *saverObject;
    // Without its own thread, the service could not answer while the program connection blocks on
    // the call in this thread. deleteLater on finished frees the object in that thread once it
    // stops.
    saverObject->moveToThread(&serviceThread);
    QObject::connect(&serviceThread, &QThread::finished, saverObject, &QObject::deleteLater);
    serviceThread.start();
    // Quits and joins the thread on every way out of the test, including an early ASSERT return.
    // Because it is declared after serviceThread, it runs before the QThread is destroyed.
    struct StopThread {
        QThread &thread;
        ~StopThread() {
            thread.quit();
            thread.wait();
        }
    } stopThread{serviceThread};
    ASSERT_TRUE(service.registerObject(QStringLiteral("/org/freedesktop/ScreenSaver"), saverObject,
                                       QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(service.registerService(QStringLiteral("org.freedesktop.ScreenSaver")));

    DBusSleepInhibitor inhibitor(bus.connect(QStringLiteral("program")));
    inhibitor.inhibit(QStringLiteral("Running job.tap"));
    inhibitor.inhibit(QStringLiteral("Running job.tap")); // held already: not asked twice
    EXPECT_TRUE(inhibitor.holding());
    EXPECT_EQ(saver.inhibits, 1);
    EXPECT_EQ(saver.lastReason, QStringLiteral("Running job.tap"));
    EXPECT_FALSE(saver.lastApplication.isEmpty());
    inhibitor.release();
    // A second release must not call UnInhibit again: released holds the cookie once.
    inhibitor.release();
    EXPECT_FALSE(inhibitor.holding());
    EXPECT_EQ(saver.released, QList<uint>{4242});
}

// No service is registered on this bus, so Inhibit fails and holding() stays false. release() then
// has nothing to hand back.
TEST(SleepInhibitorTest, WithoutTheServiceNothingIsHeldAndNothingWaits) {
    TestBus bus;
    if (!bus.up())
        GTEST_SKIP() << "no dbus-daemon on this machine";
    DBusSleepInhibitor inhibitor(bus.connect(QStringLiteral("program")));
    inhibitor.inhibit(QStringLiteral("Running job.tap"));
    EXPECT_FALSE(inhibitor.holding());
    inhibitor.release();
}

#include "SleepInhibitorTest.moc"
