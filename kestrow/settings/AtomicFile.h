#pragma once

// Replaces a stored file only once its new content is safely on disk: the bytes go to a
// temporary file beside it, which is flushed, synced and checked, and renamed over the old file
// only when every step succeeded. A full disk, a lost folder or a read-only file system thus
// leave the previous file whole, and the failure is reported instead of counted as success
// (QSaveFile::commit() has been seen to rename an empty file after a failed flush).

#include <QByteArray>
#include <QString>

class AtomicFile {
public:
    enum class Folder {
        // The operator's own folder: a stored file that is a link stays one, and the file it
        // points to is replaced; the file is readable and writable by the operator alone.
        Own,
        // A folder other users can write in: nothing is written through a link or over a file
        // another user owns, and a folder any user may change without the sticky bit is refused.
        Shared,
    };

    // Throws Exception "Could not save PATH: REASON" when any step fails; the temporary file is
    // then removed and the file at `path` is as it was.
    static void write(const QString &path, const QByteArray &bytes, Folder folder = Folder::Own);
    // The same, for callers that word the message themselves: the reason of the failure, or an
    // empty text on success.
    static QString tryWrite(const QString &path, const QByteArray &bytes, Folder folder = Folder::Own);
};
