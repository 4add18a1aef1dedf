#pragma once

// The favourites and recent-files lists as stored: plain text, one path per line.

#include <QString>
#include <QStringList>

class FileList {
public:
    // Reads one path per line. Empty lines are skipped; every other line is kept as it was, also
    // one that is not valid UTF-8 or holds a NUL (see LosslessText), so that writing the list
    // back loses nothing. A missing file, or anything but a regular file, reads as empty.
    static QStringList read(const QString &path);
    // Writes one path per line, CR LF, replacing the file only once the new one is safely on
    // disk. A file that already holds exactly `list` is not rewritten. On failure returns false
    // with the reason in `error`; the previous file is then whole.
    static bool write(const QString &path, const QStringList &list, QString *error = nullptr);
};
