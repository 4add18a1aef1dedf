#include "app/SingleInstance.h"

#include <QDir>
#include <QStandardPaths>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLoggingCategory>
#include <QTimer>

#include <optional>

#include <cerrno>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcApp, "kestrow.app")

namespace {
constexpr char Reply = 'K';
// More connections at once than any number of starts by hand could make.
constexpr int MaxConnections = 16;

// The user id of the process at the other end of a connected local socket.
std::optional<uid_t> peerUid(qintptr descriptor) {
    if (descriptor < 0)
        return std::nullopt;
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (::getsockopt(int(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0)
        return std::nullopt;
    return credentials.uid;
}

bool sameUser(const QLocalSocket &socket) {
    const std::optional<uid_t> uid = peerUid(socket.socketDescriptor());
    return uid && *uid == ::getuid();
}

// A folder that is ours alone: not a link, owned by this user, closed to everyone else.
bool isPrivateFolder(const QByteArray &path) {
    struct stat info {};
    return ::lstat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::getuid() &&
           (info.st_mode & 077) == 0;
}

// Creates `path` closed to others, or accepts it when it already is private.
bool ensurePrivateFolder(const QString &path) {
    const QByteArray encoded = QFile::encodeName(path);
    if (::mkdir(encoded.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    return isPrivateFolder(encoded);
}

std::optional<QString> takeMessage(QLocalSocket &socket) {
    if (socket.bytesAvailable() < 4)
        return std::nullopt;
    const QByteArray header = socket.peek(4);
    const quint32 size = (quint32(quint8(header[0])) << 24) | (quint32(quint8(header[1])) << 16) |
                         (quint32(quint8(header[2])) << 8) | quint32(quint8(header[3]));
    if (size > quint32(SingleInstance::MaxHandOffBytes)) {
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
    , m_name(std::move(name)) {
    // The name is one file in the private folder, never a path elsewhere.
    m_name.replace(QLatin1Char('/'), QLatin1Char('_'));
}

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

QString SingleInstance::socketFolder() {
    // A socket in a folder others can write to could be claimed first by another user, who would
    // then receive every file name the operator opens.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && isPrivateFolder(QFile::encodeName(runtime))) {
        const QString folder = runtime + QStringLiteral("/kestrow");
        if (ensurePrivateFolder(folder))
            return folder;
    }
    // Without one, a folder in the user's own cache, which no other user can create first: a
    // predictable name in a temporary folder all users share could be taken before the program starts.
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    const QString folder = cache + QStringLiteral("/kestrow-instance");
    if (!cache.isEmpty() && QDir().mkpath(cache) && ensurePrivateFolder(folder))
        return folder;
    qCWarning(lcApp) << "no private folder for the single-instance socket:" << folder
                     << "is not a folder owned by this user and closed to others";
    return {};
}

QString SingleInstance::socketPath() const {
    const QString folder = socketFolder();
    return folder.isEmpty() ? QString() : folder + QLatin1Char('/') + m_name;
}

SingleInstance::Start SingleInstance::claimOrHandOff(const QString &text, int timeoutMs, QString *error) {
    // Twice: a first instance that starts between our look and our claim is handed to as well.
    for (int attempt = 0; attempt < 2; ++attempt) {
        switch (forwardToRunning(text, timeoutMs)) {
        case HandOff::Delivered:
            return Start::HandedOff;
        case HandOff::TimedOut:
            // Said on the terminal: whoever started this one learns that the file may not be open.
            qCWarning(lcApp).noquote() << "The running Kestrow did not answer within" << timeoutMs / 1000
                                       << "s; it may not have opened:" << text.trimmed();
            return Start::HandedOff;
        case HandOff::NoRunningInstance:
            break;
        }
        if (listen(error))
            return Start::Claimed;
        if (socketPath().isEmpty())
            break;
    }
    return Start::Unavailable;
}

SingleInstance::HandOff SingleInstance::forwardToRunning(const QString &text, int timeoutMs) const {
    const QString path = socketPath();
    if (path.isEmpty())
        return HandOff::NoRunningInstance;
    QLocalSocket socket;
    socket.connectToServer(path);
    if (!socket.waitForConnected(std::min(timeoutMs, 1000)))
        return HandOff::NoRunningInstance;
    if (!sameUser(socket)) {
        qCWarning(lcApp) << "the single-instance socket" << path << "belongs to another user; nothing sent";
        return HandOff::NoRunningInstance;
    }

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
    if (!listen(error))
        return false;
    setHandler(std::move(handler));
    return true;
}

bool SingleInstance::listen(QString *error) {
    const QString path = socketPath();
    if (path.isEmpty()) {
        if (error)
            *error = QStringLiteral("no private folder for the single-instance socket");
        return false;
    }
    auto server = std::make_unique<QLocalServer>();
    // No socket options: the folder already keeps others out, and with options Qt binds elsewhere
    // and renames the socket into place, over a live one. A plain bind fails when the name is
    // taken, which makes the claim atomic between two starts.
    server->setSocketOptions(QLocalServer::NoOptions);
    if (!server->listen(path)) {
        // Replaced only when nobody answers on it: a socket left behind by an instance that
        // ended. One that answers belongs to a running instance and stays.
        QLocalSocket probe;
        probe.connectToServer(path);
        if (probe.waitForConnected(1000)) {
            probe.abort();
            if (error)
                *error = QStringLiteral("another instance answers on %1").arg(path);
            return false;
        }
        QLocalServer::removeServer(path);
        if (!server->listen(path)) {
            if (error)
                *error = server->errorString();
            qCWarning(lcApp) << "single-instance socket" << path << server->errorString();
            return false;
        }
    }
    m_server = std::move(server);
    connect(m_server.get(), &QLocalServer::newConnection, this, &SingleInstance::serve);
    return true;
}

void SingleInstance::setHandler(std::function<void(const QString &)> handler) {
    m_handler = std::move(handler);
    deliverHeld();
}

void SingleInstance::serve() {
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        const int open = int(m_server->findChildren<QLocalSocket *>(Qt::FindDirectChildrenOnly).size());
        if (!sameUser(*socket) || open > MaxConnections) {
            qCWarning(lcApp) << "single-instance connection refused"
                             << (open > MaxConnections ? "(too many at once)" : "(another user)");
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // A message may not be larger than this, so nothing more is ever buffered.
        socket->setReadBufferSize(4 + MaxHandOffBytes);
        // A connection that goes quiet, with or without half a message, is dropped.
        auto *timeout = new QTimer(socket);
        timeout->setSingleShot(true);
        timeout->setInterval(m_messageTimeoutMs);
        connect(timeout, &QTimer::timeout, socket, [socket] {
            qCWarning(lcApp) << "single-instance connection timed out";
            socket->abort();
        });
        timeout->start();
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readMessages(socket); });
        readMessages(socket);
    }
}

void SingleInstance::readMessages(QLocalSocket *socket) {
    while (socket->state() == QLocalSocket::ConnectedState) {
        const std::optional<QString> text = takeMessage(*socket);
        if (!text)
            return;
        if (auto *timeout = socket->findChild<QTimer *>())
            timeout->start();
        if (m_held.size() >= std::size_t(MaxHeldHandOffs)) {
            qCWarning(lcApp) << "single-instance hand-off dropped: too many waiting";
            socket->abort();
            return;
        }
        m_held.push_back(*text);
        // Answered once it is held: the sender's part is done, however long the handling takes.
        socket->write(&Reply, 1);
        socket->flush();
        // Never handled here, inside the socket's own signal: the handler waits in the event loop,
        // where the sender's going away deletes this socket under the frame that signals.
        QMetaObject::invokeMethod(this, &SingleInstance::deliverHeld, Qt::QueuedConnection);
    }
}

void SingleInstance::deliverHeld() {
    // The handler may wait in the event loop, where the next hand-off can arrive: it is held
    // and delivered after this one, never inside it.
    if (!m_handler || m_delivering)
        return;
    m_delivering = true;
    while (!m_held.empty()) {
        const QString text = m_held.front();
        m_held.pop_front();
        try {
            m_handler(text);
        } catch (const std::exception &e) {
            qCWarning(lcApp) << "single-instance hand-off failed:" << e.what();
        }
    }
    m_delivering = false;
}
