/*
 * Reads and writes path lists one entry per line, passing each line through LosslessText so that
 * its bytes survive the round trip.
 */
#include "settings/FileList.h"

#include "core/RegularFile.h"
#include "settings/AtomicFile.h"
#include "settings/LosslessText.h"

#include <QFile>
#include <QFileInfo>

// Splits on LF and drops one CR before it, so LF and CR LF files both read, and a last line
// without LF is kept. For "a\r\n\r\nb" the entries are "a" and "b", and the blank middle line is
// skipped.
QStringList FileList::read(const QString &path) {
    QStringList entries;
    QFile file(path);
    // openForReading gives an empty text on success; any reason it gives leaves the list empty.
    if (!RegularFile::openForReading(file).isEmpty())
        return entries;
    const QByteArray content = file.readAll();
    for (qsizetype start = 0; start < content.size();) {
        qsizetype end = content.indexOf('\n', start);
        if (end < 0)
            end = content.size();
        qsizetype textEnd = end;
        if (textEnd > start && content[textEnd - 1] == '\r')
            --textEnd;
        if (textEnd > start)
            entries.append(LosslessText::decode(QByteArrayView(content).sliced(start, textEnd - start)));
        start = end + 1;
    }
    return entries;
}

bool FileList::write(const QString &path, const QStringList &list, QString *error) {
    // A list the operator did not change is left as it is on disk, line ends and all.
    if (QFileInfo(path).isFile() && read(path) == list)
        return true;
    QByteArray bytes;
    for (const QString &entry : list) {
        bytes += LosslessText::encode(entry);
        // Every entry, the last included, ends with CR LF.
        bytes += "\r\n";
    }
    const QString reason = AtomicFile::tryWrite(path, bytes);
    if (!reason.isEmpty()) {
        if (error)
            *error = reason;
        return false;
    }
    return true;
}
