#pragma once

// Keeps one running Kestrow per user. The first instance claims the instance name at once, before
// its window and its controller connection exist, by listening on a local socket in a folder only
// its user can enter; a later instance hands its joined argument text over, waits until the first
// has taken it (or gives up after a time-out), and ends without a window. Both sides check that the
// other end of the socket belongs to the same user.
//
// The protocol: each message is a 4-byte big-endian length and that many bytes of UTF-8 text; the
// running instance answers every message with one byte once it has taken it. Hand-offs that arrive
// before the running instance has a handler are held and answered, then given to the handler in
// order once it is set.

#include <QObject>
#include <QString>

#include <deque>
#include <functional>
#include <memory>

class QLocalServer;
class QLocalSocket;

class SingleInstance : public QObject {
    Q_OBJECT
public:
    enum class HandOff { Delivered, NoRunningInstance, TimedOut };
    enum class Start { Claimed, HandedOff, Unavailable };

    static constexpr int MaxHandOffBytes = 1 << 20;
    // Hand-offs held until a handler is set; beyond this a later instance is not answered.
    static constexpr int MaxHeldHandOffs = 64;
    // How long a connection may stay quiet before it is dropped, with or without half a message.
    static constexpr int DefaultMessageTimeoutMs = 5000;

    // `name` identifies the instance group; the default is per user. It names a socket in
    // socketFolder().
    explicit SingleInstance(QString name = defaultName(), QObject *parent = nullptr);
    ~SingleInstance() override;

    static QString defaultName();
    // " " + arg1 + " " + arg2 ...: each argument preceded by one blank.
    static QString handOffText(const QStringList &arguments);
    // The user's private runtime folder (XDG_RUNTIME_DIR, else a folder of our own in the temporary
    // folder), created if needed; empty when no folder is owned by this user and closed to others.
    static QString socketFolder();
    // The socket's full path; empty when there is no private folder.
    QString socketPath() const;

    // Hands `text` to the running instance, or else claims the name for this one: the start-up
    // call. HandedOff: end this process (also when the running instance did not answer in time).
    // Claimed: this is the first instance and listens; set the handler once the window exists.
    // Unavailable: no private folder or the socket cannot be made; run without hand-offs.
    Start claimOrHandOff(const QString &text, int timeoutMs, QString *error = nullptr);

    // Second-instance side: sends `text` to the running instance and waits for its answer.
    HandOff forwardToRunning(const QString &text, int timeoutMs) const;

    // First-instance side: claims the name and starts listening; hand-offs are held until
    // setHandler(). A socket left behind by an instance that ended is replaced; one that still
    // answers never is. Returns false with `error` set when listening fails.
    bool listen(QString *error = nullptr);
    // The same, with the handler set at once.
    bool listen(std::function<void(const QString &)> handler, QString *error = nullptr);
    // `handler` runs on the UI thread for every hand-off, one at a time, in the order they came.
    void setHandler(std::function<void(const QString &)> handler);
    void setMessageTimeout(int milliseconds) { m_messageTimeoutMs = milliseconds; }

private:
    void serve();
    void readMessages(QLocalSocket *socket);
    void deliverHeld();

    QString m_name;
    std::unique_ptr<QLocalServer> m_server;
    std::function<void(const QString &)> m_handler;
    std::deque<QString> m_held;
    bool m_delivering = false;
    int m_messageTimeoutMs = DefaultMessageTimeoutMs;
};
