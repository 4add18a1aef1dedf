/*
 * Runs the software update check and the help-document flow against the service that WebClient
 * points to, and checks every address before it is opened or turned into a file path. getSoftware
 * fetches a version text, compares it with the program's own, asks, fetches a download address and
 * hands it to openAddress, and it may then end the program through its hook. openDocument gets an
 * address from documentAddress and maps it with localCopyPath to a file below the storage folder.
 * It then opens a copy already there, or asks and downloads one. Questions and messages go through
 * the Dialogs singleton, and each Hooks member is called only when it is set.
 */
#include "web/WebExtras.h"

#include "core/Dialogs.h"
#include "web/VersionText.h"
#include "web/WebClient.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcWeb)

namespace {

// The texts and paths for one document; info() fills one for each Document value.
struct DocumentInfo {
    // The service path whose reply body is the document's download address.
    const char *endpoint;
    // Where the maker keeps the document on its service, should the endpoint not answer.
    const char *fixedPath;
    // Asked before a download, when no local copy exists yet.
    const char *question;
    // Put into messages, as in "the User's Manual cannot be fetched".
    const char *name;
};

// UserGuide leaves the switch by break and, like any value outside the enum, gets the entry that
// follows it.
DocumentInfo info(WebExtras::Document document) {
    switch (document) {
    case WebExtras::Document::UserGuide:
        break;
    case WebExtras::Document::FourthAxisQuickStart:
        return {"/Help/getCNCPikora_4thAxisQuickStartLink", "/Downloads/CNC Pikora 4th Axis Quick Start.pdf",
                "There is a new 4th Axis User's Manual available. Would you like to download it now?",
                "the 4th Axis Quick Start guide"};
    case WebExtras::Document::FourthAxisUserGuide:
        return {"/Help/getCNCPikora_4thAxisUserGuideLink", "/Downloads/CNC Pikora 4th Axis User Manual.pdf",
                "There is a new 4th Axis User's Manual available. Would you like to download it now?",
                "the 4th Axis User's Manual"};
    }
    return {"/Help/getKestrow_UserGuideLink", "/Downloads/CNC Pikora Control Panel User Manual.pdf",
            "There is a new User's Manual available. Would you like to download it now?",
            "the User's Manual"};
}

const QString UpdateTitle = QStringLiteral("Check for Software Updates");
// Example: a 70-character reply keeps its first 64 characters and gains an ellipsis, so 65
// characters reach the question.
constexpr qsizetype MaxVersionChars = 64;

} // namespace

WebExtras::WebExtras(WebClient &client, QString storageFolder, Hooks hooks, QObject *parent)
    : QObject(parent)
    , m_client(client)
    , m_storageFolder(std::move(storageFolder))
    , m_hooks(std::move(hooks)) {}

// Both the version text and the download address come from service paths with `build` appended, so
// each build has its own pair.
void WebExtras::getSoftware(const QString &build, StartedBy startedBy) {
    Dialogs &dialogs = Dialogs::instance();
    if (!m_client.hasService()) {
        // At start nobody asked: a note in the log is enough.
        if (startedBy == StartedBy::Operator)
            dialogs.tell(WebClient::noServiceMessage(QStringLiteral("the version check cannot be made")),
                         UpdateTitle, DialogKind::Information);
        else
            qCInfo(lcWeb) << "no update service configured: no version check at start";
        return;
    }

    QString server;
    const WebClient::Reply reply =
        m_client.get(m_client.serviceUrl(QString::fromLatin1(VersionPath) + build));
    if (reply.ok) {
        server = QString::fromUtf8(reply.body).trimmed();
        // A version is a few words; anything longer is not one, and would not fit a question.
        if (server.size() > MaxVersionChars)
            server = server.left(MaxVersionChars) + QStringLiteral("…");
    } else if (reply.hostNotFound) {
        // Unlike the no-service case, this message and those after it appear whichever way the
        // check was started.
        dialogs.tell(QStringLiteral("The internet could not be reached to check for a newer version of the "
                                    "control panel. Please check the connection to the internet."),
                     UpdateTitle, DialogKind::Warning);
    } else {
        dialogs.tell(reply.error, UpdateTitle, DialogKind::Error);
    }
    // Reached after each failed fetch, following its own message, and also when the service
    // answered with a blank body.
    if (server.isEmpty()) {
        dialogs.tell(QStringLiteral("The version check failed. Please try again later, or look for updates "
                                    "on the Corvane web site."),
                     UpdateTitle, DialogKind::Warning);
        return;
    }

    // VersionText decides how the program's version is written for this comparison; the same
    // `local` is shown in the question.
    const QString local =
        VersionText::comparedLocal(QString::fromLatin1(VersionText::ProgramVersion), server);
    const bool newer = VersionText::isNewer(server, local);
    // Called before the program-start return below, so the status link follows the result even
    // when nobody is asked.
    if (m_hooks.showNewVersionLink)
        m_hooks.showNewVersionLink(newer);
    // At program start only a newer version leads to a question. The operator is asked in both
    // cases, with "not " and "anyway" in the text when the version is not newer.
    if (startedBy == StartedBy::ProgramStart && !newer)
        return;
    const QString question = QStringLiteral("[") + server + QStringLiteral("] is available and may ") +
                             (newer ? QString() : QStringLiteral("not ")) +
                             QStringLiteral("be newer than this version [") + local + QStringLiteral("].\n") +
                             QStringLiteral("Would you like to download it ") +
                             (newer ? QStringLiteral("now") : QStringLiteral("anyway")) + QStringLiteral("?");
    if (dialogs.ask(question, QStringLiteral("Confirm"), DialogKind::Confirmation,
                    DialogButton::Yes | DialogButton::No) != DialogButton::Yes)
        return;

    // Fetched only after a Yes, from the link path for the same build.
    const WebClient::Reply link = m_client.get(m_client.serviceUrl(QString::fromLatin1(LinkPath) + build));
    if (!link.ok) {
        dialogs.tell(QStringLiteral("The download address could not be fetched. ") + link.error, UpdateTitle,
                     DialogKind::Error);
        return;
    }
    // StrictMode makes a malformed body an invalid QUrl instead of repairing it into some other
    // address before openAddress checks it.
    const QString address = QString::fromUtf8(link.body).trimmed();
    // Only a download that really opened may end the program.
    if (!openAddress(QUrl(address, QUrl::StrictMode))) {
        dialogs.tell(QStringLiteral("The update service gave no web address to download from: \"") +
                         address.left(200) + QStringLiteral("\""),
                     UpdateTitle, DialogKind::Error);
        return;
    }
    // Reached only when openAddress returned true.
    if (m_hooks.endProgram)
        m_hooks.endProgram();
}

// Returns true once the address passes the check, whether or not an open hook is set.
bool WebExtras::openAddress(const QUrl &address) {
    if (!WebClient::isWebAddress(address)) {
        qCWarning(lcWeb) << "not opened, not an http(s) address:" << address.toString().left(200);
        return false;
    }
    if (m_hooks.open)
        m_hooks.open(address);
    return true;
}

// Returns an address in every case: a failed reply or a blank body falls back to the fixed path on
// the same service.
QUrl WebExtras::documentAddress(Document document) {
    const DocumentInfo d = info(document);
    const WebClient::Reply reply = m_client.get(m_client.serviceUrl(QString::fromLatin1(d.endpoint)));
    if (reply.ok) {
        // The body may carry an HTML-escaped apostrophe, which is turned back into "'" before
        // parsing.
        const QString text =
            QString::fromUtf8(reply.body).trimmed().replace(QStringLiteral("&#39;"), QStringLiteral("'"));
        if (!text.isEmpty())
            return QUrl(text, QUrl::StrictMode);
    }
    qCInfo(lcWeb) << "document address not fetched, using the fixed one:" << reply.error;
    return m_client.serviceUrl(QString::fromLatin1(d.fixedPath));
}

// Works on the address alone and touches no file. openDocument uses the result both to test for an
// existing copy and as the download target.
std::optional<QString> WebExtras::localCopyPath(const QString &storageFolder, const QUrl &address,
                                                QString *why) {
    auto refuse = [why](const QString &reason) -> std::optional<QString> {
        if (why)
            *why = reason;
        return std::nullopt;
    };
    if (!WebClient::isWebAddress(address))
        return refuse(QStringLiteral("it is not an http or https address"));
    // FullyDecoded turns percent escapes such as "%20" into their characters before any check, so
    // an escaped "..", backslash or control character is caught too.
    const QString path = address.path(QUrl::FullyDecoded);
    for (const QChar c : path)
        if (c == u'\\' || c.unicode() < 0x20 || c == QChar(0x7f))
            return refuse(QStringLiteral("its path holds a backslash or a control character"));
    // SkipEmptyParts drops the empty parts left by leading, trailing and doubled slashes, so
    // "/a//b/" gives "a" and "b".
    const QStringList segments = path.split(u'/', Qt::SkipEmptyParts);
    if (segments.isEmpty())
        return refuse(QStringLiteral("it names no file"));
    for (const QString &segment : segments)
        if (segment == u".." || segment == u".")
            return refuse(QStringLiteral("its path climbs out of its folder"));
    // The added slash lets the replace also match a final segment named Downloads, and the chop
    // removes it again. Example: "/Downloads/guide.pdf" becomes "Downloads/guide.pdf/", then
    // "Documents/guide.pdf/", then "Documents/guide.pdf". The replace acts on every occurrence,
    // including one at the end of a longer segment name.
    QString relative = segments.join(u'/') + QLatin1Char('/');
    relative.replace(QStringLiteral("Downloads/"), QStringLiteral("Documents/"));
    relative.chop(1);

    const QString folder = QDir::cleanPath(storageFolder);
    const QString local = QDir::cleanPath(folder + u'/' + relative);
    // A second guard on the joined, cleaned path: the result must lie strictly below the folder
    // and can never be the folder itself.
    if (!local.startsWith(folder + u'/'))
        return refuse(QStringLiteral("its path leaves the storage folder"));
    return local;
}

// canonicalFilePath follows links and is empty for a path that does not exist, so a missing folder
// or file gives false.
bool WebExtras::isInsideFolder(const QString &folder, const QString &path) {
    const QString canonicalFolder = QFileInfo(folder).canonicalFilePath();
    const QString canonicalPath = QFileInfo(path).canonicalFilePath();
    // The added slash keeps "/store2/x" from counting as inside "/store".
    return !canonicalFolder.isEmpty() && !canonicalPath.isEmpty() &&
           canonicalPath.startsWith(canonicalFolder + u'/');
}

// A copy already on disk is opened without a question. Otherwise the operator is asked and the
// file is downloaded to the mapped path, which later calls then find and open.
void WebExtras::openDocument(Document document) {
    Dialogs &dialogs = Dialogs::instance();
    const DocumentInfo d = info(document);
    const QString title = QStringLiteral("Help");
    if (!m_client.hasService()) {
        dialogs.tell(
            WebClient::noServiceMessage(QString::fromLatin1(d.name) + QStringLiteral(" cannot be fetched")),
            title, DialogKind::Information);
        return;
    }
    const QUrl address = documentAddress(document);
    QString why;
    const std::optional<QString> local = localCopyPath(m_storageFolder, address, &why);
    if (!local) {
        qCWarning(lcWeb) << "document address refused:" << address.toString().left(200) << why;
        dialogs.tell(QStringLiteral("The address given for ") + QString::fromLatin1(d.name) +
                         QStringLiteral(" was refused: ") + why + QStringLiteral(".\n") +
                         address.toDisplayString().left(200),
                     title, DialogKind::Error);
        return;
    }
    if (QFileInfo(*local).isFile()) {
        // Checked on the real file with links followed, since localCopyPath only checked the text
        // of the path.
        if (!isInsideFolder(m_storageFolder, *local)) {
            dialogs.tell(
                QStringLiteral("The local copy is not opened: it lies outside the storage folder.\n") +
                    *local,
                title, DialogKind::Error);
            return;
        }
        if (m_hooks.open)
            m_hooks.open(QUrl::fromLocalFile(*local));
        return;
    }
    if (dialogs.ask(QString::fromLatin1(d.question), QStringLiteral("Confirm"), DialogKind::Confirmation,
                    DialogButton::Yes | DialogButton::No) != DialogButton::Yes)
        return;
    const WebClient::Reply reply = m_client.download(address, *local);
    if (!reply.ok) {
        dialogs.tell(QStringLiteral("Error Fetching & Saving File. ") + reply.error, title,
                     DialogKind::Error);
        return;
    }
    // Strips the cleaned storage folder and its slash, the same prefix that localCopyPath built
    // on. Example: folder "/data/store" and local "/data/store/Documents/guide.pdf" are shown as
    // "Documents /guide.pdf".
    QString shown = local->mid(QDir::cleanPath(m_storageFolder).size() + 1);
    shown.replace(u'/', QStringLiteral(" /"));
    dialogs.tell(QStringLiteral("The saved file is: ") + shown, title, DialogKind::Information);
}
