/*
 * Wraps one QNetworkAccessManager for requests that block the caller: get, post and download build
 * a request, then wait runs a local event loop until the reply finishes, or is aborted for being
 * too large or too slow, or because a download's file write failed. wait turns the outcome into a
 * Reply with one error for the operator, checking the most specific cause first. The base address
 * comes from setService, and serviceUrl appends a path to it; without a base it gives an empty
 * URL.
 */
#include "web/WebClient.h"

#include "core/HandleEvents.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTemporaryFile>
#include <QTimer>

Q_LOGGING_CATEGORY(lcWeb, "kestrow.web")

namespace {
// What the maker's service has always been sent; some of its pages answer browsers only.
constexpr char UserAgent[] = "Mozilla/4.0 (compatible; MSIE 7.0; Windows NT 6.0; SLCC1";
} // namespace

WebClient::WebClient(QObject *parent)
    : QObject(parent) {}

QString WebClient::configuredHost(const QString &preference) {
    const QString variable = qEnvironmentVariable(HostVariable).trimmed();
    // A variable that holds only spaces counts as unset.
    return variable.isEmpty() ? preference.trimmed() : variable;
}

bool WebClient::isWebAddress(const QUrl &url) {
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == u"http" || scheme == u"https") && !url.host().isEmpty();
}

QString WebClient::noServiceMessage(const QString &what) {
    return QStringLiteral("No update service is configured, so ") + what +
           QStringLiteral(". An administrator can name the web service as WebServiceHost in the [Values] "
                          "section of CPPref.ini, or in the ") +
           QString::fromLatin1(HostVariable) + QStringLiteral(" environment variable.");
}

void WebClient::setService(const QString &host) {
    QString text = host.trimmed();
    // Cleared first, so any text rejected below leaves no service rather than the previous one.
    m_base = QUrl();
    if (text.isEmpty())
        return;
    if (!text.contains(QStringLiteral("://")))
        text = QStringLiteral("https://") + text;
    QUrl base(text, QUrl::StrictMode);
    if (!isWebAddress(base) || base.hasQuery() || base.hasFragment()) {
        qCWarning(lcWeb) << "the web service setting is not a web address:" << host;
        return;
    }
    QString path = base.path();
    while (path.endsWith(u'/'))
        path.chop(1);
    base.setPath(path);
    m_base = base;
}

QUrl WebClient::serviceUrl(const QString &path) const {
    if (!hasService())
        return {};
    QUrl url = m_base;
    const qsizetype query = path.indexOf(u'?');
    // A query in `path` is split off: "/v.asp?x=1" sets the path to the base path plus "/v.asp"
    // and the query to "x=1".
    url.setPath(m_base.path() + (query < 0 ? path : path.left(query)));
    if (query >= 0)
        url.setQuery(path.mid(query + 1), QUrl::StrictMode);
    return url;
}

QNetworkRequest WebClient::request(const QUrl &url) const {
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, QByteArray(UserAgent));
    // Redirects are followed unless they lead from https to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    // The reply is aborted when no bytes move for this long; wait reports that cancellation as no
    // answer within m_timeoutMs.
    request.setTransferTimeout(m_timeoutMs);
    // One request, then the connection goes: the service is asked a few times a session at most.
    request.setRawHeader("Connection", "close");
    return request;
}

WebClient::Reply WebClient::get(const QUrl &url, qint64 maxBytes) {
    handleEvents(3);
    return wait(m_manager.get(request(url)), url,
                {maxBytes, m_totalTimeMs > 0 ? m_totalTimeMs : DefaultTotalTimeMs});
}

WebClient::Reply WebClient::post(const QUrl &url, qint64 maxBytes) {
    handleEvents(3);
    QNetworkRequest r = request(url);
    r.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/x-www-form-urlencoded"));
    return wait(m_manager.post(r, QByteArray()), url,
                {maxBytes, m_totalTimeMs > 0 ? m_totalTimeMs : DefaultTotalTimeMs});
}

WebClient::Reply WebClient::download(const QUrl &url, const QString &path, qint64 maxBytes) {
    const QFileInfo target(path);
    if (!QDir().mkpath(target.absolutePath()))
        return {false, {}, QStringLiteral("Could not create the folder ") + target.absolutePath()};
    // The temporary file sits in the target's folder, so the finished file only needs a rename;
    // until then QTemporaryFile removes it on any early return.
    QTemporaryFile temporary(target.absolutePath() + QStringLiteral("/.download-XXXXXX"));
    if (!temporary.open())
        return {false,
                {},
                QStringLiteral("Could not write in ") + target.absolutePath() + QStringLiteral(": ") +
                    temporary.errorString()};

    handleEvents(3);
    QNetworkReply *reply = m_manager.get(request(url));
    Reply result = wait(reply, url, {maxBytes, m_totalTimeMs > 0 ? m_totalTimeMs : DownloadTotalTimeMs},
                        [&temporary, reply] {
                            const QByteArray chunk = reply->readAll();
                            // A short write refuses the data, and wait then aborts the transfer.
                            return temporary.write(chunk) == chunk.size();
                        });
    if (!result.ok)
        return result;
    // Flushing before close brings out a write error while it can still be reported.
    if (!temporary.flush())
        return {false,
                {},
                QStringLiteral("Could not write ") + path + QStringLiteral(": ") + temporary.errorString()};
    temporary.close();
    // The manual is replaced only by a whole new one.
    if (QFileInfo::exists(path) && !QFile::remove(path))
        return {false, {}, QStringLiteral("Could not replace ") + path};
    if (!QFile::rename(temporary.fileName(), path))
        return {false, {}, QStringLiteral("Could not save ") + path};
    // The file now lives at `path`, so the temporary object must not try to remove anything when
    // it is destroyed.
    temporary.setAutoRemove(false);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    return result;
}

WebClient::Reply WebClient::wait(QNetworkReply *reply, const QUrl &url, Bounds bounds,
                                 const std::function<bool()> &onData) {
    // The reply goes with this call, whatever way it ends.
    std::unique_ptr<QNetworkReply> owner(reply);
    bool dataRefused = false;
    bool tooLarge = false;
    bool tooLong = false;
    QEventLoop loop;
    // The aborts below also end in finished, which is how each bound leaves the loop.
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // An answer is held in memory (or on disk) whole: a bound keeps a faulty or hostile service
    // from filling either, and from keeping the window waiting for ever with a trickle.
    connect(reply, &QNetworkReply::downloadProgress, &loop, [&](qint64 received, qint64 total) {
        // total is -1 when the length is unknown. A declared length over the bound aborts before
        // the body arrives, e.g. 10000 bytes announced against 4096. The flag keeps abort from
        // being called twice.
        if (!tooLarge && (received > bounds.maxBytes || total > bounds.maxBytes)) {
            tooLarge = true;
            reply->abort();
        }
    });
    QTimer total;
    total.setSingleShot(true);
    connect(&total, &QTimer::timeout, &loop, [&] {
        tooLong = true;
        reply->abort();
    });
    total.start(bounds.totalMs);
    if (onData)
        connect(reply, &QNetworkReply::readyRead, &loop, [&] {
            if (!dataRefused && !onData()) {
                dataRefused = true;
                reply->abort();
            }
        });
    // A reply that has already finished is not waited for.
    if (!reply->isFinished())
        loop.exec();
    // What came with the last signal.
    if (onData && !dataRefused && reply->error() == QNetworkReply::NoError && reply->bytesAvailable() > 0 &&
        !onData())
        dataRefused = true;

    Reply result;
    // The flags come first: every abort also sets OperationCanceledError, which would otherwise
    // read as a transfer timeout.
    if (tooLarge) {
        result.error = QStringLiteral("The answer from %1 was larger than %2 bytes and was not read")
                           .arg(url.host())
                           .arg(bounds.maxBytes);
    } else if (tooLong) {
        result.error = QStringLiteral("No whole answer from %1 within %2 s")
                           .arg(url.host())
                           .arg(bounds.totalMs / 1000.0);
    } else if (dataRefused) {
        result.error = QStringLiteral("Could not write what was received from ") + url.toDisplayString();
    } else if (reply->error() == QNetworkReply::OperationCanceledError) {
        result.error = QStringLiteral("No answer from %1 within %2 ms").arg(url.host()).arg(m_timeoutMs);
    } else if (const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
               status >= 400) {
        // Qt's own text repeats the whole address with its query; the operator needs the answer.
        result.error = QStringLiteral("The web service at %1 answered %2 %3")
                           .arg(url.host())
                           .arg(status)
                           .arg(reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString());
    } else if (reply->error() != QNetworkReply::NoError) {
        result.error = reply->errorString();
        result.hostNotFound = reply->error() == QNetworkReply::HostNotFoundError;
    } else {
        result.ok = true;
        // A download's bytes have already gone to its file through onData, so the body stays
        // empty.
        if (!onData)
            result.body = reply->readAll();
    }
    if (!result.ok)
        qCInfo(lcWeb) << "request for" << url.toDisplayString() << "failed:" << result.error;
    // Drops kept-alive connections so that none outlive the request.
    m_manager.clearConnectionCache();
    return result;
}
