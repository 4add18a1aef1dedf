#pragma once

// The program's one web client: plain GET and POST requests to the maker's web service and
// downloads of its documents. Each request is waited for on the event loop (nothing spins), gives
// up after 3000 ms without an answer and after a total time however the answer trickles in, reads
// no more than the bound its caller gives (a version text, an announcement list, a document),
// follows redirects that stay as safe as the first address, and closes its connection afterwards. Where the
// service lives is a setting: without one, nothing is sent and nothing waits.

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
    // The whole of a request, however slowly its answer arrives; a download may take longer.
    static constexpr int DefaultTotalTimeMs = 30000;
    static constexpr int DownloadTotalTimeMs = 10 * 60 * 1000;
    // What an answer may hold: a short text (a version, an address), an announcement list, a
    // document such as a manual.
    static constexpr qint64 TextAnswerBytes = 4096;
    static constexpr qint64 AnnouncementBytes = 1024 * 1024;
    static constexpr qint64 DocumentBytes = 256 * 1024 * 1024;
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
    // How long a whole request may take (0: the defaults above); for tests.
    void setTotalTime(int milliseconds) { m_totalTimeMs = milliseconds; }

    // An answer larger than `maxBytes` is ended and told like any failure.
    Reply get(const QUrl &url, qint64 maxBytes = TextAnswerBytes);
    // An empty body; what matters is in the address's query.
    Reply post(const QUrl &url, qint64 maxBytes = TextAnswerBytes);
    // Fetches `url` into `path`: the bytes go to a temporary file beside it, renamed over `path`
    // only when the whole answer has arrived and is on disk, so a broken download never leaves
    // half a file behind.
    Reply download(const QUrl &url, const QString &path, qint64 maxBytes = DocumentBytes);

    static bool isWebAddress(const QUrl &url);
    // "No update service is configured, so <what>. …": what every network entry says when no
    // service is set, with where to set one.
    static QString noServiceMessage(const QString &what);

private:
    QNetworkRequest request(const QUrl &url) const;
    struct Bounds {
        qint64 maxBytes = TextAnswerBytes;
        int totalMs = DefaultTotalTimeMs;
    };
    Reply wait(class QNetworkReply *reply, const QUrl &url, Bounds bounds,
               const std::function<bool()> &onData = {});

    QNetworkAccessManager m_manager;
    QUrl m_base;
    int m_timeoutMs = DefaultTimeoutMs;
    int m_totalTimeMs = 0;
};
