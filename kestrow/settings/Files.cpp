#include "settings/Files.h"

#include "core/RegularFile.h"
#include "settings/SettingsLog.h"
#include "settings/StorageRoots.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

namespace {

const QString MakerFolder = QStringLiteral("/CNC by Corvane/");
const QString StorageFolder = QStringLiteral("Pikora CP 2.1/");
const QString StartupFolder = QStringLiteral("Startup/");

bool folderExists(const QString &path) {
    return QFileInfo(path).isDir();
}

// One level only: the program never builds a whole missing chain in someone else's root.
void createFolder(const QString &path) {
    if (folderExists(path))
        return;
    if (!QDir().mkdir(path))
        qCWarning(lcSettings) << "could not create folder" << path;
}

// Copies through a temporary file in the target's folder and a rename, so a reader never sees
// half a file; a rename does not replace a file that appeared meanwhile unless asked to.
bool copyFile(const QString &source, const QString &target, KeepExisting keep) {
    QFile in(source);
    // An older folder may be shared: a pipe put there would hold the start for ever.
    if (const QString problem = RegularFile::openForReading(in); !problem.isEmpty()) {
        qCWarning(lcSettings) << "not carried over:" << source << problem;
        return false;
    }
    QTemporaryFile temporary(QFileInfo(target).absolutePath() + QStringLiteral("/.carry-XXXXXX"));
    if (!temporary.open())
        return false;
    const QByteArray content = in.readAll();
    if (in.error() != QFileDevice::NoError || temporary.write(content) != content.size() ||
        !temporary.flush())
        return false;
    temporary.close();
    if (keep == KeepExisting::No)
        QFile::remove(target);
    if (!QFile::rename(temporary.fileName(), target))
        return false;
    temporary.setAutoRemove(false);
    // Readable by the operator alone, whatever the older copy allowed.
    QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return true;
}

} // namespace

QString folderName(TPaths paths) {
    switch (paths) {
    case TPaths::App:
    case TPaths::App21:
        return QStringLiteral("/CNC by Corvane/Pikora CP 2.1/");
    case TPaths::App1:
        return QStringLiteral("/CNC Pikora/");
    case TPaths::App2:
        return QStringLiteral("/CNC Pikora 2.0/");
    case TPaths::App11:
        return QStringLiteral("/CNC by Corvane/Velmor CP/");
    case TPaths::App16:
        return QStringLiteral("/CNC by Corvane/Pikora CP 1.6/");
    case TPaths::App25:
        return QStringLiteral("/CNC by Corvane/Ambit CP/");
    }
    return QStringLiteral("/CNC by Corvane/Pikora CP 2.1/");
}

QString getDocumentsPath(DocumentsRoot root, const QString &folder, const QString &probe) {
    // An unreported shared root is empty; gluing a folder to it would name a folder at the top of
    // the file system, so it is never chosen.
    const QString shared = StorageRoots::sharedDocuments();
    if (root == DocumentsRoot::Shared && !shared.isEmpty() && folderExists(shared + folder + probe))
        return shared + folder;
    return StorageRoots::userDocuments() + folder;
}

QString ApplicationStoragePath(TPaths paths, DocumentsRoot root, const QString &sub) {
    return getDocumentsPath(root, folderName(paths), sub) + sub;
}

QString StartupPath(TPaths paths, DocumentsRoot root) {
    return ApplicationStoragePath(paths, root, StartupFolder);
}

QString PreferencesFileWithPath(TPaths paths, DocumentsRoot root) {
    return StartupPath(paths, root) + QStringLiteral("CPPref.ini");
}

QString HotKeysFileWithPath(TPaths paths, DocumentsRoot root) {
    return StartupPath(paths, root) + QStringLiteral("HotKeys.kvx");
}

QString favoritesFileWithPath(TPaths paths) {
    return StartupPath(paths, DocumentsRoot::User) + QStringLiteral("favorites.kvx");
}

QString recentFileWithPath(TPaths paths) {
    return StartupPath(paths, DocumentsRoot::User) + QStringLiteral("recentFiles.kvx");
}

QString VirtualPointsFileWithPath(TPaths paths) {
    return StartupPath(paths, DocumentsRoot::User) + QStringLiteral("vtc.kvx");
}

QString VirtualFileWithPath(TPaths paths) {
    return StartupPath(paths, DocumentsRoot::User) + QStringLiteral("vTemp.tap");
}

QString WorkingFileWithPath(TPaths paths) {
    return StartupPath(paths, DocumentsRoot::User) + QStringLiteral("wTemp.tap");
}

QString AdsFileWithPath(TPaths paths, DocumentsRoot root) {
    return StartupPath(paths, root) + QStringLiteral("Announcements.kvx");
}

QString ReleaseNotesFileWithPath(TPaths paths, DocumentsRoot root) {
    return ApplicationStoragePath(paths, root, QString()) + QStringLiteral("Documents/ReleaseNotes.txt");
}

QString ConfigurationFileWithPath(const QString &modelDigits) {
    return StartupPath(TPaths::App, DocumentsRoot::User) + QStringLiteral("ControlPanel") + modelDigits +
           QStringLiteral(".config");
}

QString checkFolders(TPaths paths) {
    // A fresh account may have no documents folder yet; without it nothing could be kept.
    const QString userRoot = StorageRoots::userDocuments();
    if (!userRoot.isEmpty() && !folderExists(userRoot) && !QDir().mkpath(userRoot))
        qCWarning(lcSettings) << "could not create the documents folder" << userRoot;

    const QString userMaker = getDocumentsPath(DocumentsRoot::User, MakerFolder, QString());
    createFolder(userMaker);
    const QString sharedMaker = getDocumentsPath(DocumentsRoot::Shared, MakerFolder, QString());
    createFolder(sharedMaker);
    const QString userStorage = userMaker + StorageFolder;
    createFolder(userStorage);
    createFolder(userStorage + StartupFolder);
    const QString storage =
        folderExists(sharedMaker + StorageFolder) ? sharedMaker + StorageFolder : userStorage;
    createFolder(storage + StartupFolder);
    if (folderExists(userStorage)) {
        checkFile(QStringLiteral("HotKeys.kvx"), paths, KeepExisting::Yes);
        checkFile(QStringLiteral("CPPref.ini"), paths, KeepExisting::Yes);
    }
    return storage;
}

void checkFile(const QString &fileName, TPaths paths, KeepExisting keep) {
    // The preferences hold the administrator's password record and the hot keys are the operator's
    // own: both are carried into the operator's own folder, never into one other users can read.
    const QString target = StartupPath(paths, DocumentsRoot::User) + fileName;
    if (QFileInfo::exists(target))
        return;
    QStringList sources;
    const QString newest = StartupPath(TPaths::App25, DocumentsRoot::User) + fileName;
    if (newest != target)
        sources << newest;
    for (TPaths older : {TPaths::App21, TPaths::App16, TPaths::App11}) {
        sources << StartupPath(older, DocumentsRoot::Shared) + fileName;
        sources << StartupPath(older, DocumentsRoot::User) + fileName;
    }
    for (const QString &source : sources) {
        if (source == target || !QFileInfo(source).isFile())
            continue;
        if (copyFile(source, target, keep))
            qCInfo(lcSettings) << "carried" << source << "over to" << target;
        else
            qCWarning(lcSettings) << "could not carry" << source << "over to" << target;
        return; // only the first hit is taken, whether its copy worked or not
    }
}
