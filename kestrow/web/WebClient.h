#pragma once

// The program's one web client: plain GET and POST requests to the maker's web service and
// downloads of its documents. Each request is waited for on the event loop (nothing spins), gives
// up after 3000 ms without an answer, follows redirects that stay as safe as the first address,
// and closes its connection afterwards. Where the service lives is a setting: without one,
// nothing is sent and nothing waits.

#include <QNetworkAccessManager>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>

class QNetworkRequest;

class WebClient : public QObject {
    Q_OBJECT
public:
    struct Reply {
        bool ok = false;
        QByteArray body;
        // Why the request failed, for the operator; empty when it worked.
        QString error;
        // The service's name could not be resolved: most often no internet at all.
        bool hostNotFound = false;
    };

    static constexpr int DefaultTimeoutMs = 3000;
    // The variable that names the service for a run of the program (tests, a support session);
    // it wins over the preference.
    static constexpr char HostVariable[] = "KESTROW_WEB_SERVICE_HOST";

    explicit WebClient(QObject *parent = nullptr);

    // "host", "host:port" or a full "http(s)://host[:port][/folder]" address; a bare host is
    // reached over https. An empty text, or one that is no web address, leaves no service.
    void setService(const QString &host);
    // The host the variable names, else `preference`.
    static QString configuredHost(const QString &preference);
    bool hasService() const { return m_base.isValid(); }
    QUrl service() const { return m_base; }
    // The service's address with `path` (beginning with "/") appended.
    QUrl serviceUrl(const QString &path) const;

    // How long a request may go without any answer before it is given up; for tests.
    void setTimeout(int milliseconds) { m_timeoutMs = milliseconds; }
    int timeout() const { return m_timeoutMs; }

    Reply get(const QUrl &url);
    // An empty body; what matters is in the address's query.
    Reply post(const QUrl &url);
    // Fetches `url` into `path`: the bytes go to a temporary file beside it, renamed over `path`
    // only when the whole answer has arrived and is on disk, so a broken download never leaves
    // half a file behind.
    Reply download(const QUrl &url, const QString &path);

    static bool isWebAddress(const QUrl &url);
    // "No update service is configured, so <what>. …": what every network entry says when no
    // service is set, with where to set one.
    static QString noServiceMessage(const QString &what);

private:
    QNetworkRequest request(const QUrl &url) const;
    Reply wait(class QNetworkReply *reply, const QUrl &url, const std::function<bool()> &onData = {});

    QNetworkAccessManager m_manager;
    QUrl m_base;
    int m_timeoutMs = DefaultTimeoutMs;
};
