/*
 * Checks where the stored files live: the folder name of each program generation, the paths built
 * under the user's documents root or a shared documents root, and checkFolders. checkFolders makes
 * the current folder tree and carries files over from older generations' folders. Most tests start
 * by building TempRoots, which supplies temporary root folders, with a shared root present or
 * absent. A path under the shared root is used only where the folder it needs already exists
 * there; otherwise the user's root is used.
 */
#include "kestrow/settings/TempRoots.h"

#include "settings/Files.h"

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <vector>

namespace {

// The current generation's folder below a documents root, with slashes at both ends so it joins a
// root and a file name directly.
const QString Current = QStringLiteral("/CNC by Corvane/Pikora CP 2.1/");

// App and App21 both map to the current folder.
TEST(FilesTest, folderNamesOfTheGenerations) {
    EXPECT_EQ(folderName(TPaths::App), Current);
    EXPECT_EQ(folderName(TPaths::App21), Current);
    EXPECT_EQ(folderName(TPaths::App1), QStringLiteral("/CNC Pikora/"));
    EXPECT_EQ(folderName(TPaths::App2), QStringLiteral("/CNC Pikora 2.0/"));
    EXPECT_EQ(folderName(TPaths::App11), QStringLiteral("/CNC by Corvane/Velmor CP/"));
    EXPECT_EQ(folderName(TPaths::App16), QStringLiteral("/CNC by Corvane/Pikora CP 1.6/"));
    EXPECT_EQ(folderName(TPaths::App25), QStringLiteral("/CNC by Corvane/Ambit CP/"));
}

// The shared root exists but holds no program folder, so even callers that ask for the shared root
// get the user's Startup folder.
TEST(FilesTest, withoutASharedStorageFolderEverythingIsTheUsers) {
    TempRoots roots(TempRoots::Shared::Present);
    const QString startup = roots.user() + Current + QStringLiteral("Startup/");
    EXPECT_EQ(PreferencesFileWithPath(TPaths::App, DocumentsRoot::Shared),
              startup + QStringLiteral("CPPref.ini"));
    EXPECT_EQ(HotKeysFileWithPath(TPaths::App, DocumentsRoot::User), startup + QStringLiteral("HotKeys.kvx"));
    EXPECT_EQ(AdsFileWithPath(TPaths::App, DocumentsRoot::Shared),
              startup + QStringLiteral("Announcements.kvx"));
    EXPECT_EQ(ReleaseNotesFileWithPath(TPaths::App, DocumentsRoot::Shared),
              roots.user() + Current + QStringLiteral("Documents/ReleaseNotes.txt"));
    EXPECT_EQ(favoritesFileWithPath(TPaths::App), startup + QStringLiteral("favorites.kvx"));
    EXPECT_EQ(recentFileWithPath(TPaths::App), startup + QStringLiteral("recentFiles.kvx"));
    EXPECT_EQ(VirtualPointsFileWithPath(TPaths::App), startup + QStringLiteral("vtc.kvx"));
    EXPECT_EQ(VirtualFileWithPath(TPaths::App), startup + QStringLiteral("vTemp.tap"));
    EXPECT_EQ(WorkingFileWithPath(TPaths::App), startup + QStringLiteral("wTemp.tap"));
    // The configuration file name is built from the text given: "2" gives ControlPanel2.config.
    EXPECT_EQ(ConfigurationFileWithPath(QStringLiteral("2")),
              startup + QStringLiteral("ControlPanel2.config"));
}

// Once the shared Startup folder exists, callers that ask for the shared root get it, while a
// caller asking for the user's root still gets the user's folder.
TEST(FilesTest, aSharedStorageFolderServesOnlyTheSharedCallers) {
    TempRoots roots(TempRoots::Shared::Present);
    TempRoots::makeFolder(roots.sharedRoot() + Current + QStringLiteral("Startup"));
    const QString shared = roots.sharedRoot() + Current;
    EXPECT_EQ(AdsFileWithPath(TPaths::App, DocumentsRoot::Shared),
              shared + QStringLiteral("Startup/Announcements.kvx"));
    EXPECT_EQ(ReleaseNotesFileWithPath(TPaths::App, DocumentsRoot::Shared),
              shared + QStringLiteral("Documents/ReleaseNotes.txt"));
    EXPECT_EQ(PreferencesFileWithPath(TPaths::App, DocumentsRoot::User),
              roots.user() + Current + QStringLiteral("Startup/CPPref.ini"));
    // The shared root is taken only where the whole probed folder exists there.
    EXPECT_EQ(ApplicationStoragePath(TPaths::App, DocumentsRoot::Shared, QStringLiteral("Scans/")),
              roots.user() + Current + QStringLiteral("Scans/"));
}

// Regression: an unreported shared root is empty, and gluing a folder to it named a folder at the
// top of the file system; such a root must never be chosen.
TEST(FilesTest, anUnreportedSharedRootIsNeverChosen) {
    TempRoots roots(TempRoots::Shared::Absent);
    EXPECT_EQ(getDocumentsPath(DocumentsRoot::Shared, QStringLiteral("/"), QString()),
              roots.user() + QStringLiteral("/"));
    EXPECT_EQ(getDocumentsPath(DocumentsRoot::Shared, QStringLiteral("/tmp/"), QString()),
              roots.user() + QStringLiteral("/tmp/"));
}

// checkFolders returns the storage folder it chose and makes that folder's Startup folder.
TEST(FilesTest, checkFoldersCreatesTheTree) {
    TempRoots roots(TempRoots::Shared::Present);
    const QString storage = checkFolders(TPaths::App);
    EXPECT_EQ(storage, roots.user() + Current);
    EXPECT_TRUE(QFileInfo(roots.user() + Current + QStringLiteral("Startup")).isDir());
    // The shared maker folder is never made where it is not already.
    EXPECT_FALSE(QFileInfo::exists(roots.sharedRoot() + QStringLiteral("/CNC by Corvane")));
}

// When the current folder already exists under the shared root, it becomes the storage folder, and
// both Startup folders, shared and user, are made.
TEST(FilesTest, checkFoldersUsesAnExistingSharedStorageFolder) {
    TempRoots roots(TempRoots::Shared::Present);
    TempRoots::makeFolder(roots.sharedRoot() + Current);
    EXPECT_EQ(checkFolders(TPaths::App), roots.sharedRoot() + Current);
    EXPECT_TRUE(QFileInfo(roots.sharedRoot() + Current + QStringLiteral("Startup")).isDir());
    EXPECT_TRUE(QFileInfo(roots.user() + Current + QStringLiteral("Startup")).isDir());
}

// The preferences hold the administrator's password record: an older copy is carried into the
// operator's own folder, readable by the operator alone, never into the folder all users share.
TEST(FilesTest, CarriedPreferencesStayInTheOperatorsOwnFolderForTheOperatorAlone) {
    // An older generation's preferences, readable by group and others, with the shared storage
    // folder present, so the shared Startup folder is a place the copy could land.
    TempRoots roots(TempRoots::Shared::Present);
    TempRoots::makeFolder(roots.sharedRoot() + Current);
    const QString old = roots.user() + QStringLiteral("/CNC by Corvane/Pikora CP 1.6/Startup/CPPref.ini");
    TempRoots::writeFile(old, "[Values]\nAdminPassword=record\n");
    ASSERT_TRUE(QFile::setPermissions(old, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                               QFileDevice::ReadGroup | QFileDevice::ReadOther));
    checkFolders(TPaths::App);
    // There must be no copy in the shared Startup folder, even though the shared storage folder
    // exists.
    EXPECT_FALSE(QFileInfo::exists(roots.sharedRoot() + Current + QStringLiteral("Startup/CPPref.ini")));
    const QString carried = roots.user() + Current + QStringLiteral("Startup/CPPref.ini");
    EXPECT_EQ(TempRoots::readFile(carried), QByteArray("[Values]\nAdminPassword=record\n"));
    // The carried copy drops the old file's group and other permission bits instead of copying
    // them.
    EXPECT_EQ(QFileInfo(carried).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther |
                                                  QFileDevice::WriteGroup | QFileDevice::WriteOther),
              QFileDevice::Permissions());
}

// configure sets a user documents root that does not exist yet, with an empty shared root.
// checkFolders must make the whole path down to Startup.
TEST(FilesTest, checkFoldersMakesAMissingDocumentsFolder) {
    TempRoots roots(TempRoots::Shared::Absent);
    const QString missing = roots.base() + QStringLiteral("/fresh/Documents");
    StorageRoots::configure(missing, QString());
    checkFolders(TPaths::App);
    EXPECT_TRUE(QFileInfo(missing + Current + QStringLiteral("Startup")).isDir());
}

// Each row plants preferences files in older folders under one root or the other, each file
// holding a label naming where it lies. The row then checks which label the current preferences
// file ends up with; an empty expectation means nothing is carried. By the rows, the App25 folder
// is taken before App11, App16 before App11, and within one folder the shared copy before the
// user's. The App1 and App2 folders are never probed.
TEST(FilesTest, filesAreCarriedOverFromTheFirstOlderFolderInProbeOrder) {
    const struct {
        const char *name;
        std::vector<std::pair<QString, bool>> holders; // folder below a root, in the shared root?
        QString expectedFrom;
    } cases[] = {
        {"only in Pikora CP 1.6",
         {{QStringLiteral("/CNC by Corvane/Pikora CP 1.6/"), false}},
         QStringLiteral("1.6 user")},
        {"Ambit before Velmor",
         {{QStringLiteral("/CNC by Corvane/Velmor CP/"), false},
          {QStringLiteral("/CNC by Corvane/Ambit CP/"), false}},
         QStringLiteral("Ambit user")},
        {"shared before user within a generation",
         {{QStringLiteral("/CNC by Corvane/Velmor CP/"), false},
          {QStringLiteral("/CNC by Corvane/Velmor CP/"), true}},
         QStringLiteral("Velmor shared")},
        {"Pikora CP 1.6 before Velmor",
         {{QStringLiteral("/CNC by Corvane/Velmor CP/"), true},
          {QStringLiteral("/CNC by Corvane/Pikora CP 1.6/"), false}},
         QStringLiteral("1.6 user")},
        {"generations 1 and 2 are never probed",
         {{QStringLiteral("/CNC Pikora 2.0/"), false}, {QStringLiteral("/CNC Pikora/"), false}},
         QString()},
    };
    // Labels a file by its generation folder and its root, so the carried bytes tell which file
    // was copied.
    const auto label = [](const QString &folder, bool shared) {
        QString name = folder.contains(QStringLiteral("1.6"))      ? QStringLiteral("1.6")
                       : folder.contains(QStringLiteral("Ambit"))  ? QStringLiteral("Ambit")
                       : folder.contains(QStringLiteral("Velmor")) ? QStringLiteral("Velmor")
                                                                   : QStringLiteral("old");
        return name + (shared ? QStringLiteral(" shared") : QStringLiteral(" user"));
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A new TempRoots for each row, so no row sees another row's files.
        TempRoots roots(TempRoots::Shared::Present);
        for (const auto &[folder, shared] : c.holders)
            TempRoots::writeFile((shared ? roots.sharedRoot() : roots.user()) + folder +
                                     QStringLiteral("Startup/CPPref.ini"),
                                 label(folder, shared).toUtf8());
        checkFolders(TPaths::App);
        EXPECT_EQ(TempRoots::readFile(PreferencesFileWithPath(TPaths::App, DocumentsRoot::User)),
                  c.expectedFrom.toUtf8());
    }
}

// A file already in the current folder is kept over an older one.
TEST(FilesTest, aFileInTheCurrentFolderIsNeverReplaced) {
    TempRoots roots(TempRoots::Shared::Present);
    TempRoots::writeFile(roots.user() + QStringLiteral("/CNC by Corvane/Pikora CP 1.6/Startup/HotKeys.kvx"),
                         "old");
    TempRoots::writeFile(HotKeysFileWithPath(TPaths::App, DocumentsRoot::User), "mine");
    checkFolders(TPaths::App);
    EXPECT_EQ(TempRoots::readFile(HotKeysFileWithPath(TPaths::App, DocumentsRoot::User)), QByteArray("mine"));
    // Only the two files of the program are carried at start-up.
    TempRoots::writeFile(roots.user() + QStringLiteral("/CNC by Corvane/Pikora CP 1.6/Startup/vtc.kvx"),
                         "points");
    checkFolders(TPaths::App);
    EXPECT_FALSE(QFileInfo::exists(VirtualPointsFileWithPath(TPaths::App)));
    // checkFile carries one named file from the older folder when called for it, unlike the
    // start-up carry.
    checkFile(QStringLiteral("vtc.kvx"), TPaths::App, KeepExisting::Yes);
    EXPECT_EQ(TempRoots::readFile(VirtualPointsFileWithPath(TPaths::App)), QByteArray("points"));
}

// A plain file sits where Startup must go. checkFolders still returns the storage folder, copies
// nothing, and leaves that file untouched.
TEST(FilesTest, aStartupFolderThatCannotBeMadeLeavesTheFileMissing) {
    TempRoots roots(TempRoots::Shared::Absent);
    // A plain file where the startup folder belongs: no folder can be made, nothing copied into it.
    TempRoots::writeFile(roots.user() + Current + QStringLiteral("Startup"), "in the way");
    TempRoots::writeFile(roots.user() + QStringLiteral("/CNC by Corvane/Pikora CP 1.6/Startup/CPPref.ini"),
                         "old");
    EXPECT_EQ(checkFolders(TPaths::App), roots.user() + Current);
    EXPECT_FALSE(QFileInfo::exists(PreferencesFileWithPath(TPaths::App, DocumentsRoot::User)));
    EXPECT_EQ(TempRoots::readFile(roots.user() + Current + QStringLiteral("Startup")),
              QByteArray("in the way"));
}

// The user root is the platform's documents location without its trailing slashes. The shared root
// comes from an environment variable, also without a trailing slash, and is empty when the
// variable is unset.
TEST(StorageRootsTest, systemRootsComeFromTheDocumentsFolderAndTheEnvironment) {
    StorageRoots::useSystemRoots();
    QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Trailing slashes are removed, but a root of just "/" is kept.
    while (documents.size() > 1 && documents.endsWith(u'/'))
        documents.chop(1);
    EXPECT_EQ(StorageRoots::userDocuments(), documents);

    // The variable's old value is saved and put back afterwards, so later tests see the
    // environment as it was. qgetenv gives a null array for an unset variable, so an unset
    // variable stays unset.
    const QByteArray previous = qgetenv("KESTROW_SHARED_DOCUMENTS");
    qputenv("KESTROW_SHARED_DOCUMENTS", "/srv/shared/");
    EXPECT_EQ(StorageRoots::sharedDocuments(), QStringLiteral("/srv/shared"));
    qunsetenv("KESTROW_SHARED_DOCUMENTS");
    EXPECT_EQ(StorageRoots::sharedDocuments(), QString());
    if (!previous.isNull())
        qputenv("KESTROW_SHARED_DOCUMENTS", previous);
}

} // namespace
