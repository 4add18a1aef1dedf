#pragma once

// What the main window offers from the maker's web service: the software update check, the help
// documents (fetched once, then opened from their local copies) and the opening of web
// addresses. Questions and messages go through Dialogs; opening an address or a file and ending
// the program are the window's, handed in, so this runs without a window.

#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

class WebClient;

class WebExtras : public QObject {
    Q_OBJECT
public:
    struct Hooks {
        // Opens a web address or a local file with the system's default handler.
        std::function<void(const QUrl &)> open;
        // Ends the program (after its usual questions) once the new version's download has opened.
        std::function<void()> endProgram;
        // The status area's new-version link.
        std::function<void(bool shown)> showNewVersionLink;
    };

    enum class StartedBy { Operator, ProgramStart };
    enum class Document { UserGuide, FourthAxisQuickStart, FourthAxisUserGuide };

    // The local copies of the documents live below `storageFolder`.
    WebExtras(WebClient &client, QString storageFolder, Hooks hooks, QObject *parent = nullptr);

    // Asks the service for the newest version of `build` ("" or "Beta") and offers it.
    void getSoftware(const QString &build, StartedBy startedBy);
    // The document's address from the service, or its fixed address there when that fails.
    QUrl documentAddress(Document document);
    // Opens the local copy of the document, or offers to download it.
    void openDocument(Document document);
    // Opens an http(s) address; anything else is refused with a log line. True when opened.
    bool openAddress(const QUrl &address);

    // The local copy of the document at `address`: the storage folder + the address's path,
    // "%20" read as a blank and "Downloads/" stored as "Documents/". Empty, with the reason in
    // `why`, for an address that is no web address or whose path would leave the folder.
    static std::optional<QString> localCopyPath(const QString &storageFolder, const QUrl &address,
                                                QString *why = nullptr);
    // True when `path` lies inside `folder` once links are followed.
    static bool isInsideFolder(const QString &folder, const QString &path);

    static constexpr char VersionPath[] = "/Help/getKestrow_Version";
    static constexpr char LinkPath[] = "/Help/getKestrow_Link";

private:
    WebClient &m_client;
    QString m_storageFolder;
    Hooks m_hooks;
};
