/*
 * Keeps the transformed lines in a list. Appends are capped by the loaded file's line count.
 * Clearing emits changed at once, while appends emit nothing until announce. The lines are written
 * to the working file as UTF-8 with CR LF endings through AtomicFile.
 */
#include "transforms/TransformedLines.h"

#include "settings/AtomicFile.h"

#include <QFile>

void TransformedLines::AddLine(const QString &ps, int pcount) {
    // For example, with pcount 3 and three lines already held, the line is dropped.
    if (count() < pcount)
        m_lines.append(ps);
}

void TransformedLines::ClearText() {
    m_lines.clear();
    Q_EMIT changed();
}

void TransformedLines::deleteFile(const QString &path) {
    if (QFile::exists(path))
        QFile::remove(path);
}

void TransformedLines::writeFile(const QString &path) const {
    // An empty list leaves any existing file untouched.
    if (m_lines.isEmpty())
        return;
    QByteArray bytes;
    qsizetype size = 0;
    for (const QString &line : m_lines)
        size += line.size() + 2;
    bytes.reserve(size);
    for (const QString &line : m_lines) {
        bytes += line.toUtf8();
        bytes += "\r\n";
    }
    AtomicFile::write(path, bytes);
}
