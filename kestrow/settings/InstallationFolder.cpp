/*
 * Works out the documents root and the executable's folder as QStrings. writeResult hands the same
 * results to C callers, encoded in the file system's 8-bit encoding into the caller's buffer.
 */
#include "settings/InstallationFolder.h"

#include "settings/StorageRoots.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <cstring>

namespace {

// Copies only when the buffer holds the bytes plus the NUL; otherwise the buffer is left
// untouched. The length comes back either way, so a 10-byte path needs bufferSize of at least 11,
// and a first call with a null buffer gives that size.
int writeResult(const QString &text, char *buffer, int bufferSize) {
    const QByteArray bytes = QFile::encodeName(text);
    const int length = static_cast<int>(bytes.size());
    if (buffer && bufferSize > length) {
        std::memcpy(buffer, bytes.constData(), static_cast<std::size_t>(length));
        buffer[length] = '\0';
    }
    return length;
}

} // namespace

QString installationFolderPath(DocumentsRoot root, const QString &probe) {
    const QString shared = StorageRoots::sharedDocuments();
    // probe is appended to shared as it stands, with no separator added, and an empty probe tests
    // the shared root itself.
    if (root == DocumentsRoot::Shared && !shared.isEmpty() && QFileInfo(shared + probe).isDir())
        return shared;
    return StorageRoots::userDocuments();
}

QString installationProgramsPath() {
    // Also asked before the application object exists, by callers from outside the program.
    QString folder =
        QCoreApplication::instance()
            ? QCoreApplication::applicationDirPath()
            : QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget()).absolutePath();
    if (!folder.endsWith(u'/'))
        folder += u'/';
    return folder;
}

extern "C" int DetermineInstallationFolderPath(int useShared, const char *probe, char *buffer,
                                               int bufferSize) {
    // A null probe becomes empty, so the shared root is then chosen whenever it is an existing
    // folder.
    const QString probeText = probe ? QFile::decodeName(probe) : QString();
    return writeResult(
        installationFolderPath(useShared ? DocumentsRoot::Shared : DocumentsRoot::User, probeText), buffer,
        bufferSize);
}

extern "C" int DetermineInstallationProgramsPath(char *buffer, int bufferSize) {
    return writeResult(installationProgramsPath(), buffer, bufferSize);
}
