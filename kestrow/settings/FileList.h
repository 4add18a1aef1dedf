#pragma once

// The favourites and recent-files lists as stored: plain text, one path per line.

#include <QString>
#include <QStringList>

class FileList {
public:
    // Reads one path per line; lines that cannot be a path (empty, not text) are skipped, the rest kept.
    static QStringList read(const QString &path);
    // Writes one path per line, CR LF, replacing the file only once the new one is complete.
    static bool write(const QString &path, const QStringList &list, QString *error = nullptr);
};
