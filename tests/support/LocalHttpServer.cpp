/*
 * Accepts loopback connections and gathers each socket's bytes until a whole request has arrived.
 * It then records the request and answers from the map of planned answers, keyed by path without
 * its query. Each socket keeps its partial bytes and an "answered" flag as dynamic properties, so
 * several connections can be in progress at once. An answer is written at once, after a timer, one
 * byte per timer tick, or never, and every answer that is sent ends by disconnecting.
 */
#include "support/LocalHttpServer.h"

#include <QHostAddress>
#include <QNetworkProxy>
#include <QTcpSocket>
#include <QTimer>

#include <memory>

#include <gtest/gtest.h>

LocalHttpServer::LocalHttpServer() {
    // A proxy named in the test machine's environment must not stand between a test and its server.
    QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
    // Port 0 lets the system choose a free port, which is read back on the next line.
    EXPECT_TRUE(m_server.listen(QHostAddress::LocalHost, 0)) << m_server.errorString().toStdString();
    m_port = m_server.serverPort();
    // The loop drains every pending connection, because one newConnection signal can stand for
    // several.
    QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
        while (QTcpSocket *socket = m_server.nextPendingConnection()) {
            // Parenting ties each socket to the server's lifetime, and the disconnected handler
            // below frees it earlier.
            socket->setParent(&m_server);
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { serve(socket); });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
}

LocalHttpServer::~LocalHttpServer() = default;

QString LocalHttpServer::base() const {
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port);
}

QStringList LocalHttpServer::paths() const {
    QStringList list;
    for (const Request &request : m_requests)
        list.append(request.target.section(u'?', 0, 0));
    return list;
}

void LocalHttpServer::close() {
    // Connections already accepted keep being served, and m_port is left as it was.
    m_server.close();
}

// Runs on every readyRead, so a request split across reads is assembled step by step; it returns
// quietly until the head and the announced body are all present.
void LocalHttpServer::serve(QTcpSocket *socket) {
    // The whole head, and the body its length announces, before answering.
    QByteArray buffer = socket->property("buffer").toByteArray() + socket->readAll();
    socket->setProperty("buffer", buffer);
    const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
    // After the answer, later bytes are still buffered but ignored, so one connection records at
    // most one request.
    if (headEnd < 0 || socket->property("answered").toBool())
        return;
    // Splitting on '\n' leaves a '\r' at each line's end, which the trimmed() calls below remove.
    const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
    Request request;
    // "GET /a?x HTTP/1.1" yields method and target; value() gives an empty field when the line is
    // short.
    const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
    request.method = requestLine.value(0);
    request.target = QString::fromLatin1(requestLine.value(1));
    qsizetype length = 0;
    for (const QByteArray &line : lines.mid(1)) {
        const qsizetype colon = line.indexOf(':');
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (name == "user-agent")
            request.userAgent = value;
        else if (name == "content-length")
            length = value.toLongLong();
    }
    // If the head ends at index 100, the body starts at 104; with Content-Length 5, the request is
    // taken only once 109 bytes are buffered.
    if (buffer.size() < headEnd + 4 + length)
        return;
    request.body = buffer.mid(headEnd + 4, length);
    // Set before any reply, so bytes that arrive during a delayed or trickled reply never make a
    // second request.
    socket->setProperty("answered", true);
    m_requests.append(request);

    const QString path = request.target.section(u'?', 0, 0);
    const auto planned = m_answers.constFind(path);
    const Answer answer = planned == m_answers.constEnd() ? Answer{404, "not found", {}, 0, false} : *planned;
    // The request stays recorded, but nothing is sent and the socket stays open.
    if (answer.never)
        return;
    // The timer's context is the socket, so the reply is dropped if the socket is gone first.
    if (answer.delayMs > 0)
        QTimer::singleShot(answer.delayMs, socket, [this, socket, answer] { respond(socket, answer); });
    else
        respond(socket, answer);
}

void LocalHttpServer::respond(QTcpSocket *socket, const Answer &answer) {
    // Only these four statuses get their own reason phrase.
    const QByteArray reason = answer.status == 200   ? "OK"
                              : answer.status == 302 ? "Found"
                              : answer.status == 404 ? "Not Found"
                              : answer.status == 500 ? "Internal Server Error"
                                                     : "Error";
    QByteArray head = "HTTP/1.1 " + QByteArray::number(answer.status) + ' ' + reason + "\r\n";
    head += "Content-Type: text/plain\r\nContent-Length: " + QByteArray::number(answer.body.size()) + "\r\n";
    if (!answer.location.isEmpty())
        head += "Location: " + answer.location + "\r\n";
    head += "Connection: close\r\n\r\n";
    if (answer.trickleMs > 0) {
        socket->write(head);
        auto *drip = new QTimer(socket);
        // Shared so that the counter keeps its position across ticks of the copied lambda.
        auto sent = std::make_shared<qsizetype>(0);
        QObject::connect(drip, &QTimer::timeout, socket, [socket, drip, sent, body = answer.body] {
            // One tick after the last byte, the timer stops and the connection closes; an empty
            // body closes on the first tick.
            if (*sent >= body.size()) {
                drip->stop();
                socket->disconnectFromHost();
                return;
            }
            socket->write(body.mid((*sent)++, 1));
        });
        drip->start(answer.trickleMs);
        return;
    }
    socket->write(head + answer.body);
    socket->disconnectFromHost();
}
