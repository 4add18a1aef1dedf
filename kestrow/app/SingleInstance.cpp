#include "app/SingleInstance.h"

#include <QDataStream>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLoggingCategory>
#include <QPointer>

#include <optional>

#include <unistd.h>

Q_LOGGING_CATEGORY(lcApp, "kestrow.app")

namespace {
constexpr char Reply = 'K';
constexpr int MaxHandOffBytes = 1 << 20;

// Reads a length-prefixed UTF-8 text once all of it has arrived; empty optional until then.
std::optional<QString> takeMessage(QLocalSocket &socket) {
    if (socket.bytesAvailable() < 4)
        return std::nullopt;
    const QByteArray header = socket.peek(4);
    const quint32 size = (quint32(quint8(header[0])) << 24) | (quint32(quint8(header[1])) << 16) |
                         (quint32(quint8(header[2])) << 8) | quint32(quint8(header[3]));
    if (size > MaxHandOffBytes) {
        socket.abort();
        return std::nullopt;
    }
    if (socket.bytesAvailable() < 4 + qint64(size))
        return std::nullopt;
    socket.read(4);
    return QString::fromUtf8(socket.read(size));
}
} // namespace

SingleInstance::SingleInstance(QString name, QObject *parent)
    : QObject(parent)
    , m_name(std::move(name)) {}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::defaultName() {
    // KESTROW_INSTANCE_NAME separates groups of instances that must not see each other, such as
    // two installations side by side; the default is one group per user.
    const QString configured = qEnvironmentVariable("KESTROW_INSTANCE_NAME");
    if (!configured.isEmpty())
        return configured;
    return QStringLiteral("kestrow-control-panel-%1").arg(::getuid());
}

QString SingleInstance::handOffText(const QStringList &arguments) {
    QString text;
    for (const QString &argument : arguments)
        text += QLatin1Char(' ') + argument;
    return text;
}

SingleInstance::HandOff SingleInstance::forwardToRunning(const QString &text, int timeoutMs) const {
    QLocalSocket socket;
    socket.connectToServer(m_name);
    if (!socket.waitForConnected(std::min(timeoutMs, 1000)))
        return HandOff::NoRunningInstance;

    QElapsedTimer clock;
    clock.start();
    const QByteArray payload = text.toUtf8();
    const quint32 size = static_cast<quint32>(payload.size());
    const char header[4] = {char(size >> 24), char(size >> 16), char(size >> 8), char(size)};
    socket.write(header, 4);
    socket.write(payload);
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(int(std::max<qint64>(1, timeoutMs - clock.elapsed()))))
            return HandOff::TimedOut;
    }
    while (socket.bytesAvailable() < 1) {
        const qint64 left = timeoutMs - clock.elapsed();
        if (left <= 0 || !socket.waitForReadyRead(int(left)))
            return HandOff::TimedOut;
    }
    return HandOff::Delivered;
}

bool SingleInstance::listen(std::function<void(const QString &)> handler, QString *error) {
    m_handler = std::move(handler);
    m_server = std::make_unique<QLocalServer>();
    // Only this user may hand files to this user's control panel.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_name)) {
        // A socket left behind by an instance that crashed: nobody answered the connect above.
        QLocalServer::removeServer(m_name);
        if (!m_server->listen(m_name)) {
            if (error)
                *error = m_server->errorString();
            qCWarning(lcApp) << "single-instance socket" << m_name << m_server->errorString();
            return false;
        }
    }
    connect(m_server.get(), &QLocalServer::newConnection, this, &SingleInstance::serve);
    return true;
}

void SingleInstance::serve() {
    while (QLocalSocket *raw = m_server->nextPendingConnection()) {
        QPointer<QLocalSocket> socket(raw);
        connect(raw, &QLocalSocket::disconnected, raw, &QObject::deleteLater);
        connect(raw, &QLocalSocket::readyRead, this, [this, socket] {
            if (!socket)
                return;
            const std::optional<QString> text = takeMessage(*socket);
            if (!text)
                return;
            if (m_handler)
                m_handler(*text);
            // The handler may have waited in the event loop; the sender may be gone by now.
            if (socket && socket->state() == QLocalSocket::ConnectedState) {
                socket->write(&Reply, 1);
                socket->flush();
            }
        });
    }
}
