/*
 * Holds at most one screensaver inhibition on the D-Bus session bus, or on the bus given at
 * construction. inhibit asks the ScreenSaver service and keeps the cookie it returns, release
 * hands that cookie back, and the destructor calls release so that nothing held outlives the
 * object. Both calls reach the bus through bus(), and each call waits at most CallTimeoutMs for an
 * answer.
 */
#include "controller/DBusSleepInhibitor.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusReply>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcKeepAwake, "kestrow.keepawake")

namespace {

const QString Service = QStringLiteral("org.freedesktop.ScreenSaver");
const QString Path = QStringLiteral("/org/freedesktop/ScreenSaver");

} // namespace

DBusSleepInhibitor::DBusSleepInhibitor(QDBusConnection bus)
    : m_bus(std::move(bus)) {}

QDBusConnection DBusSleepInhibitor::bus() {
    // Empty only after default construction: the session bus is looked up on first use and then
    // kept, so later calls reuse that connection.
    if (!m_bus)
        m_bus = QDBusConnection::sessionBus();
    return *m_bus;
}

DBusSleepInhibitor::~DBusSleepInhibitor() {
    release();
}

void DBusSleepInhibitor::inhibit(const QString &reason) {
    // A second inhibit while a cookie is held does nothing, so one release always ends the
    // inhibition.
    if (m_cookie)
        return;
    QDBusConnection connection = bus();
    // With no connection, no bus interface or no registered service, the call returns holding
    // nothing, and a later release then does nothing either.
    if (!connection.isConnected() || connection.interface() == nullptr ||
        !connection.interface()->isServiceRegistered(Service)) {
        qCDebug(lcKeepAwake) << "no screensaver service: the desktop is not asked to stay awake";
        return;
    }
    QDBusInterface saver(Service, Path, Service, connection);
    saver.setTimeout(CallTimeoutMs);
    const QString application = QCoreApplication::applicationName().isEmpty()
                                    ? QStringLiteral("Kestrow")
                                    : QCoreApplication::applicationName();
    const QDBusReply<uint32_t> reply = saver.call(QStringLiteral("Inhibit"), application, reason);
    // On a failed or timed-out reply m_cookie stays empty, so the next inhibit asks again.
    if (reply.isValid())
        m_cookie = reply.value();
    else
        qCWarning(lcKeepAwake) << "the screensaver refused to stay off:" << reply.error().message();
}

void DBusSleepInhibitor::release() {
    if (!m_cookie)
        return;
    const uint32_t cookie = *m_cookie;
    // The cookie is dropped before the call, so even when UnInhibit fails or the bus is gone the
    // object no longer counts as holding, and a later inhibit asks anew.
    m_cookie.reset();
    QDBusConnection connection = bus();
    if (!connection.isConnected())
        return;
    QDBusInterface saver(Service, Path, Service, connection);
    saver.setTimeout(CallTimeoutMs);
    const QDBusReply<void> reply = saver.call(QStringLiteral("UnInhibit"), cookie);
    if (!reply.isValid())
        qCWarning(lcKeepAwake) << "the screensaver inhibition could not be given back:"
                               << reply.error().message();
}
