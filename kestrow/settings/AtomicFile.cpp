#include "settings/AtomicFile.h"

#include "core/Exceptions.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString systemError(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// Carries the reason out of the steps below to the one place that words it.
struct Failure {
    QString reason;
};

[[noreturn]] void fail(const QString &reason) {
    throw Failure{reason};
}

// Closes the descriptor and removes the temporary file unless the rename took it.
class TemporaryFile {
public:
    explicit TemporaryFile(QByteArray pattern)
        : m_name(std::move(pattern)) {
        m_fd = ::mkostemp(m_name.data(), O_CLOEXEC);
        m_created = m_fd >= 0;
    }
    ~TemporaryFile() {
        if (m_fd >= 0)
            ::close(m_fd);
        if (m_created && !m_renamed)
            ::unlink(m_name.constData());
    }
    TemporaryFile(const TemporaryFile &) = delete;
    TemporaryFile &operator=(const TemporaryFile &) = delete;

    bool isOpen() const { return m_fd >= 0; }
    int fd() const { return m_fd; }
    const QByteArray &name() const { return m_name; }
    // The close result matters: some file systems report a full disk only here.
    int close() {
        const int result = ::close(m_fd);
        m_fd = -1;
        return result;
    }
    void renamed() { m_renamed = true; }

private:
    QByteArray m_name;
    int m_fd = -1;
    bool m_created = false;
    bool m_renamed = false;
};

} // namespace

void AtomicFile::write(const QString &path, const QByteArray &bytes, Folder folder) {
    const QString reason = tryWrite(path, bytes, folder);
    if (!reason.isEmpty())
        throw Exception(QStringLiteral("Could not save %1: %2").arg(path, reason));
}

namespace {

// Another user may have prepared the shared folder: a link to one of the operator's files, a file
// of their own to be filled, a folder anyone may rename things in.
void refuseWhatAnotherUserControls(const QString &path) {
    const QByteArray name = QFile::encodeName(path);
    struct stat folder {};
    if (::stat(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), &folder) == 0 &&
        (folder.st_mode & S_IWOTH) != 0 && (folder.st_mode & S_ISVTX) == 0)
        fail(QStringLiteral("its folder can be changed by any user"));
    struct stat file {};
    if (::lstat(name.constData(), &file) != 0)
        return;
    if (S_ISLNK(file.st_mode))
        fail(QStringLiteral("it is a link, which is not followed in a shared folder"));
    if (!S_ISREG(file.st_mode))
        fail(QStringLiteral("it is not a regular file"));
    if (file.st_uid != ::geteuid())
        fail(QStringLiteral("it belongs to another user"));
}

void writeOrFail(const QString &path, const QByteArray &bytes, AtomicFile::Folder where) {
    if (where == AtomicFile::Folder::Shared)
        refuseWhatAnotherUserControls(path);
    // In the operator's own folder a stored file that is a link stays one: the file it points to
    // is replaced. In a shared one the rename replaces the name itself, whatever it became since.
    const QFileInfo info(path);
    const QString target = where == AtomicFile::Folder::Own && info.isSymLink() && info.exists()
                               ? info.canonicalFilePath()
                               : path;
    const QByteArray encodedTarget = QFile::encodeName(target);
    const QByteArray folder = QFile::encodeName(QFileInfo(target).absolutePath());

    TemporaryFile temporary(encodedTarget + ".XXXXXX");
    if (!temporary.isOpen())
        fail(systemError(errno));

    // The new file keeps the old one's permissions; a new one gets the usual ones. What the
    // program keeps in the operator's own folder (the password record among it) is the
    // operator's alone, whatever the umask or an older copy allowed; a shared file is meant to
    // be read by the other users.
    struct stat old {};
    mode_t mode = 0666;
    if (::stat(encodedTarget.constData(), &old) == 0) {
        mode = old.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode &= ~mask;
    }
    if (where == AtomicFile::Folder::Own)
        mode &= 0700;
    if (::fchmod(temporary.fd(), mode) != 0)
        fail(systemError(errno));

    const char *data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(temporary.fd(), data, static_cast<size_t>(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            fail(written < 0 ? systemError(errno) : QStringLiteral("nothing could be written"));
        data += written;
        left -= written;
    }
    if (::fsync(temporary.fd()) != 0)
        fail(systemError(errno));
    if (temporary.close() != 0)
        fail(systemError(errno));
    if (::rename(temporary.name().constData(), encodedTarget.constData()) != 0)
        fail(systemError(errno));
    temporary.renamed();
    // The rename itself survives a power cut only once the folder is synced; a failure here
    // leaves either the old or the new file whole, so it is not reported.
    const int folderFd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd >= 0) {
        ::fsync(folderFd);
        ::close(folderFd);
    }
}

} // namespace

QString AtomicFile::tryWrite(const QString &path, const QByteArray &bytes, Folder folder) {
    try {
        writeOrFail(path, bytes, folder);
    } catch (const Failure &failure) {
        return failure.reason.isEmpty() ? QStringLiteral("unknown error") : failure.reason;
    }
    return {};
}
