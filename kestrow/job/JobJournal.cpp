/*
 * Turns a journal record into key=value lines and back, and stores it under one path through
 * AtomicFile. encode writes the fields in a fixed order ending with end=1. decode accepts keys in
 * any order and rejects the whole record when the end marker, a number, an axis group or the line
 * range is wrong. read refuses an oversized file before decoding it.
 */
#include "job/JobJournal.h"
#include "core/RegularFile.h"

#include "settings/AtomicFile.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QList>

#include <cmath>

namespace {

// A file larger than this reads as no journal at all.
constexpr qint64 MaxJournalBytes = 64 * 1024;

QByteArray axesText(const TAxes &axes) {
    QByteArray text;
    for (std::size_t i = 0; i < axes.size(); ++i) {
        if (i)
            text += ' ';
        text += QByteArray::number(axes[i], 'g', 17);
    }
    return text;
}

std::optional<TAxes> axesFrom(const QByteArray &text) {
    const QList<QByteArray> parts = text.split(' ');
    // Exactly four space-separated numbers; any other count fails the whole group.
    if (parts.size() != 4)
        return std::nullopt;
    TAxes axes{};
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        axes[static_cast<std::size_t>(i)] = parts[i].toDouble(&ok);
        // A value that parses but is infinite or NaN fails as well.
        if (!ok || !std::isfinite(axes[static_cast<std::size_t>(i)]))
            return std::nullopt;
    }
    return axes;
}

} // namespace

bool JobJournalRecord::fileUnchanged() const {
    const QFileInfo info(path);
    // Compared in milliseconds, the same resolution encode stores.
    return info.isFile() && info.size() == size &&
           info.lastModified().toMSecsSinceEpoch() == modified.toMSecsSinceEpoch();
}

QByteArray JobJournal::encode(const JobJournalRecord &r) {
    QByteArray text;
    // Percent-encoding keeps a newline or '=' in the path from breaking the line format.
    text += "path=" + r.path.toUtf8().toPercentEncoding() + '\n';
    text += "size=" + QByteArray::number(r.size) + '\n';
    text += "modified=" + QByteArray::number(r.modified.toMSecsSinceEpoch()) + '\n';
    text += "zeroShift=" + axesText(r.zeroShift) + '\n';
    text += "runOffset=" + axesText(r.runOffset) + '\n';
    text += "inches=" + QByteArray(r.inches ? "1" : "0") + '\n';
    text += "line=" + QByteArray::number(r.line) + '\n';
    text += "lines=" + QByteArray::number(r.lines) + '\n';
    text += "position=" + axesText(r.position) + '\n';
    // The last line: a record without it was cut short.
    text += "end=1\n";
    return text;
}

std::optional<JobJournalRecord> JobJournal::decode(const QByteArray &bytes) {
    QHash<QByteArray, QByteArray> values;
    for (const QByteArray &line : bytes.split('\n')) {
        const qsizetype equals = line.indexOf('=');
        // Lines without '=' or starting with it are skipped; a repeated key keeps its last value.
        if (equals > 0)
            values.insert(line.left(equals), line.mid(equals + 1));
    }
    if (values.value("end") != "1")
        return std::nullopt;
    JobJournalRecord r;
    bool ok[5] = {};
    r.path = QString::fromUtf8(QByteArray::fromPercentEncoding(values.value("path")));
    r.size = values.value("size").toLongLong(&ok[0]);
    r.modified = QDateTime::fromMSecsSinceEpoch(values.value("modified").toLongLong(&ok[1]));
    // Any value other than "1" reads as millimetres.
    r.inches = values.value("inches") == "1";
    r.line = values.value("line").toInt(&ok[2]);
    r.lines = values.value("lines").toInt(&ok[3]);
    ok[4] = true;
    const auto zeroShift = axesFrom(values.value("zeroShift"));
    const auto runOffset = axesFrom(values.value("runOffset"));
    const auto position = axesFrom(values.value("position"));
    // line must lie in [0, lines): with lines=10, only 0 to 9 pass.
    if (r.path.isEmpty() || !ok[0] || !ok[1] || !ok[2] || !ok[3] || !zeroShift || !runOffset || !position ||
        r.line < 0 || r.lines <= 0 || r.line >= r.lines)
        return std::nullopt;
    r.zeroShift = *zeroShift;
    r.runOffset = *runOffset;
    r.position = *position;
    return r;
}

void JobJournal::write(const JobJournalRecord &record) const {
    AtomicFile::write(m_filePath, encode(record));
}

std::optional<JobJournalRecord> JobJournal::read() const {
    QFile file(m_filePath);
    // A non-empty text from openForReading means the file could not be opened.
    if (!RegularFile::openForReading(file).isEmpty() || file.size() > MaxJournalBytes)
        return std::nullopt;
    return decode(file.readAll());
}

void JobJournal::remove() const {
    QFile::remove(m_filePath);
}
