#pragma once

// A small HTTP server on 127.0.0.1 for the web client's tests: each path is given its answer (a
// text, a redirect, an error status, a slow answer or none at all), and every request that came
// is kept for the test to read. It answers on the test's own event loop.

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QTcpServer>
#include <QUrl>

class QTcpSocket;

class LocalHttpServer {
public:
    struct Answer {
        int status = 200;
        QByteArray body;
        QByteArray location; // for a redirect
        int delayMs = 0;     // waits this long before answering
        bool never = false;  // keeps the connection open without a word
        int trickleMs = 0;   // sends the body one byte at a time, this far apart
    };
    struct Request {
        QByteArray method;
        QString target; // path and query, as sent
        QByteArray userAgent;
        QByteArray body;
    };

    LocalHttpServer();
    ~LocalHttpServer();
    LocalHttpServer(const LocalHttpServer &) = delete;
    LocalHttpServer &operator=(const LocalHttpServer &) = delete;

    // `path` without the query; unplanned paths answer 404.
    void answer(const QString &path, Answer answer) { m_answers.insert(path, std::move(answer)); }
    void answer(const QString &path, const QByteArray &body) {
        answer(path, Answer{200, body, {}, 0, false});
    }

    // "http://127.0.0.1:PORT".
    QString base() const;
    QUrl url(const QString &path) const { return QUrl(base() + path); }
    const QList<Request> &requests() const { return m_requests; }
    QStringList paths() const;
    // Stops listening: later requests find nobody (connection refused).
    void close();

private:
    void serve(QTcpSocket *socket);
    void respond(QTcpSocket *socket, const Answer &answer);

    QTcpServer m_server;
    quint16 m_port = 0; // kept after close, so that requests find the port empty
    QMap<QString, Answer> m_answers;
    QList<Request> m_requests;
};
