#include "gcode/GCodeLines.h"
#include "core/RegularFile.h"

#include "core/Exceptions.h"

#include <QFile>

#include <algorithm>
#include <cstring>
#include <limits>

void GCodeLines::loadFromFile(const QString &path, const std::function<void()> &betweenPieces) {
    // A load replaces what was there, whether or not it gets through.
    clear();
    QFile file(path);
    if (const QString why = RegularFile::openForReading(file); !why.isEmpty())
        throw Exception(QStringLiteral("Could not open %1: %2").arg(path, why));
    const auto readFailed = [&] {
        return Exception(QStringLiteral("Could not read %1: %2").arg(path, file.errorString()));
    };
    // Sized from the file once; a file that changes while it is read is taken as far as it goes.
    QByteArray bytes(file.size(), Qt::Uninitialized);
    qsizetype filled = 0;
    while (filled < bytes.size()) {
        const qint64 got =
            file.read(bytes.data() + filled, std::min<qsizetype>(ReadPieceBytes, bytes.size() - filled));
        if (got < 0)
            throw readFailed();
        if (got == 0)
            break;
        filled += static_cast<qsizetype>(got);
        if (betweenPieces)
            betweenPieces();
    }
    bytes.truncate(filled);
    if (filled == file.size())
        bytes += file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw readFailed();
    setText(std::move(bytes), betweenPieces);
}

void GCodeLines::setText(QByteArray text, const std::function<void()> &betweenPieces) {
    clear();
    if (text.startsWith("\xEF\xBB\xBF"))
        text.remove(0, 3);
    m_text = std::move(text);
    // Half an index is no file: a failure or a stop on the way leaves none.
    try {
        index(betweenPieces);
    } catch (...) {
        clear();
        throw;
    }
}

void GCodeLines::index(const std::function<void()> &betweenPieces) {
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
        if (betweenPieces && m_starts.size() % IndexPieceLines == 0)
            betweenPieces();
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
