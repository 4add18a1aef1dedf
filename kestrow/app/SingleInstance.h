#pragma once

// Keeps one running Kestrow per user. The first instance listens on a per-user local socket that
// only its owner may open; a later instance hands its joined argument text over, waits until the
// first has dealt with it (or gives up after a time-out), and ends without a window.

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QLocalServer;

class SingleInstance : public QObject {
    Q_OBJECT
public:
    enum class HandOff { Delivered, NoRunningInstance, TimedOut };

    // `name` identifies the instance group; the default is per user.
    explicit SingleInstance(QString name = defaultName(), QObject *parent = nullptr);
    ~SingleInstance() override;

    static QString defaultName();
    // " " + arg1 + " " + arg2 ...: each argument preceded by one blank.
    static QString handOffText(const QStringList &arguments);

    // Second-instance side: sends `text` to the running instance and waits for its answer.
    HandOff forwardToRunning(const QString &text, int timeoutMs) const;

    // First-instance side: starts listening. `handler` runs on the UI thread for every hand-off;
    // the sender is answered when it returns. Returns false with `error` set when listening fails.
    bool listen(std::function<void(const QString &)> handler, QString *error = nullptr);

private:
    void serve();

    QString m_name;
    std::unique_ptr<QLocalServer> m_server;
    std::function<void(const QString &)> m_handler;
};
