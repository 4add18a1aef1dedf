#include "gcode/GCodeLines.h"

#include "core/Exceptions.h"

#include <QFile>

#include <cstring>
#include <limits>

void GCodeLines::loadFromFile(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Could not open %1: %2").arg(path, file.errorString()));
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw Exception(QStringLiteral("Could not read %1: %2").arg(path, file.errorString()));
    setText(std::move(bytes));
}

void GCodeLines::setText(QByteArray text) {
    clear();
    if (text.startsWith("\xEF\xBB\xBF"))
        text.remove(0, 3);
    m_text = std::move(text);
    const char *data = m_text.constData();
    const qsizetype size = m_text.size();
    // Roughly 30 bytes a line in CAM output; reserving avoids most regrowth on big files.
    m_starts.reserve(static_cast<std::size_t>(size / 24 + 1));
    m_lengths.reserve(static_cast<std::size_t>(size / 24 + 1));
    qsizetype start = 0;
    while (start < size) {
        const void *hit = std::memchr(data + start, '\n', static_cast<std::size_t>(size - start));
        qsizetype stop = hit ? static_cast<const char *>(hit) - data : size;
        // A lone CR also ends a line; look for one inside this stretch.
        const void *cr = std::memchr(data + start, '\r', static_cast<std::size_t>(stop - start));
        qsizetype next;
        if (cr) {
            const qsizetype crAt = static_cast<const char *>(cr) - data;
            next = crAt + 1;
            if (next < size && data[next] == '\n')
                ++next;
            stop = crAt;
        } else {
            next = hit ? stop + 1 : size;
        }
        const qsizetype length = stop - start;
        if (length > std::numeric_limits<uint32_t>::max())
            throw Exception(
                QStringLiteral("A line of the file is too long (line %1)").arg(m_starts.size() + 1));
        m_starts.push_back(start);
        m_lengths.push_back(static_cast<uint32_t>(length));
        start = next;
    }
}

void GCodeLines::clear() {
    m_text.clear();
    m_starts.clear();
    m_lengths.clear();
}

QString GCodeLines::line(int n) const {
    const std::string_view bytes = lineBytes(n);
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}
