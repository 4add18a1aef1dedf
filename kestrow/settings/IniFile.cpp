/*
 * Parses an INI file into a list of lines, edits that list in place and writes it back. Each line
 * keeps its text and line end, and sections and entries also keep a name and value. findEntry
 * serves every read, write and delete; writeString changes a line or inserts a new one. save
 * re-encodes each line with LosslessText and replaces the file through AtomicFile. m_modified and
 * m_existed decide whether save writes at all, and a read error blocks saving.
 */
#include "settings/IniFile.h"

#include "settings/AtomicFile.h"
#include "settings/LosslessText.h"

#include "core/Exceptions.h"

#include "core/RegularFile.h"

#include <QFile>
#include <QFileInfo>

namespace {

bool sameName(const QString &a, const QString &b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

IniFile::IniFile(QString path)
    : m_path(std::move(path)) {
    const QFileInfo info(m_path);
    if (!info.exists() && !info.isSymLink())
        return;
    m_existed = true;
    QByteArray bytes;
    QFile file(m_path);
    m_readError = RegularFile::openForReading(file);
    if (m_readError.isEmpty()) {
        // Reading one byte past the limit tells an oversized file from one of exactly MaxFileSize
        // bytes without reading it whole.
        bytes = file.read(MaxFileSize + 1);
        if (file.error() != QFileDevice::NoError)
            m_readError = file.errorString();
        else if (bytes.size() > MaxFileSize)
            m_readError = QStringLiteral("it is larger than %1 bytes").arg(MaxFileSize);
    }
    if (!m_readError.isEmpty())
        return;

    // The three-byte prefix is set aside so it is not parsed into the first line; save writes it
    // back first.
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        m_byteOrderMark = bytes.left(3);
        bytes.remove(0, 3);
    }
    bool lineEndChosen = false;
    // Splits on LF, and a CR just before it moves into the line's ends, so "a=1\r\n" gives text
    // "a=1" and ends "\r\n". A last line without LF has empty ends.
    for (qsizetype start = 0; start < bytes.size();) {
        qsizetype end = bytes.indexOf('\n', start);
        Line line;
        if (end < 0) {
            end = bytes.size();
        } else {
            line.ends = "\n";
        }
        qsizetype textEnd = end;
        if (textEnd > start && bytes[textEnd - 1] == '\r') {
            --textEnd;
            line.ends.prepend('\r');
        }
        // A lone CR at the very end is kept as it was, but it ends no line for a reader.
        if (!lineEndChosen && line.ends.endsWith('\n')) {
            // The first line with a real line end decides how added lines end, so a CRLF file gets
            // CRLF lines.
            m_lineEnd = line.ends;
            lineEndChosen = true;
        }
        // Lossless decoding lets bytes that are not UTF-8 pass through line.text and come back
        // unchanged on save.
        const QString raw = LosslessText::decode(QByteArrayView(bytes).sliced(start, textEnd - start));
        start = end + 1;
        line.text = raw;
        const QString trimmed = raw.trimmed();
        // The section test runs on trimmed text, so "[Axis] ; note" gives the section name "Axis".
        const qsizetype close = trimmed.indexOf(u']');
        const qsizetype equals = raw.indexOf(u'=');
        if (trimmed.startsWith(u'[') && close > 0) {
            line.kind = Line::Kind::Section;
            line.name = trimmed.mid(1, close - 1).trimmed();
        } else if (!trimmed.startsWith(u';') && equals > 0 && !raw.left(equals).trimmed().isEmpty()) {
            // An entry needs an = after a non-blank key and no leading ;. So "  Speed = 10 " gives
            // key "Speed" and value "10", while "=5" and "; a=b" stay Other lines.
            line.kind = Line::Kind::Entry;
            line.name = raw.left(equals).trimmed();
            line.value = raw.mid(equals + 1).trimmed();
        }
        m_lines.push_back(std::move(line));
    }
}

// inSection is reset at every header. Entries before the first header never match, and a section
// name that appears twice is searched in both places; the first match in file order wins.
qsizetype IniFile::findEntry(const QString &section, const QString &key) const {
    bool inSection = false;
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        const Line &line = m_lines[i];
        if (line.kind == Line::Kind::Section)
            inSection = sameName(line.name, section);
        else if (inSection && line.kind == Line::Kind::Entry && sameName(line.name, key))
            return static_cast<qsizetype>(i);
    }
    return -1;
}

bool IniFile::valueExists(const QString &section, const QString &key) const {
    return findEntry(section, key) >= 0;
}

QString IniFile::readString(const QString &section, const QString &key, const QString &defaultValue) const {
    const qsizetype at = findEntry(section, key);
    return at < 0 ? defaultValue : m_lines[static_cast<std::size_t>(at)].value;
}

int IniFile::readInteger(const QString &section, const QString &key, int defaultValue) const {
    const QString text = readString(section, key, QString()).trimmed();
    if (text.isEmpty())
        return defaultValue;
    bool ok = false;
    int value = 0;
    // "$1F" and "0x1f" both read as 31 and "12" as 12. "12abc" fails and gives the default, as
    // does a blank value.
    if (text.startsWith(u'$'))
        value = text.mid(1).toInt(&ok, 16);
    else if (text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        value = text.mid(2).toInt(&ok, 16);
    else
        value = text.toInt(&ok, 10);
    return ok ? value : defaultValue;
}

bool IniFile::readBool(const QString &section, const QString &key, bool defaultValue) const {
    // The default passes through as 1 or 0, so an unparsable value keeps it, and "2" reads as
    // true.
    return readInteger(section, key, defaultValue ? 1 : 0) != 0;
}

void IniFile::writeString(const QString &section, const QString &key, const QString &value) {
    const qsizetype at = findEntry(section, key);
    if (at >= 0) {
        Line &line = m_lines[static_cast<std::size_t>(at)];
        // An unchanged value keeps its line as it was, spacing and undecodable bytes included.
        if (line.value == value)
            return;
        m_modified = true;
        line.value = value;
        // The rebuilt line drops the old spacing and keeps the key's case as written in the file
        // rather than the caller's.
        line.text = line.name + u'=' + value;
        return;
    }
    m_modified = true;
    Line entry;
    entry.kind = Line::Kind::Entry;
    entry.name = key;
    entry.value = value;
    entry.text = key + u'=' + value;
    entry.ends = m_lineEnd;
    // After the last entry of the first section of that name, so the section stays together.
    std::size_t insertAt = m_lines.size();
    bool found = false;
    // insertAt moves only on entries, so blank or comment lines after the section's last entry
    // stay below the new one. A section with no entries gets it right after its header.
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        const Line &line = m_lines[i];
        if (line.kind == Line::Kind::Section) {
            if (found)
                break;
            if (sameName(line.name, section)) {
                found = true;
                insertAt = i + 1;
            }
        } else if (found && line.kind == Line::Kind::Entry) {
            insertAt = i + 1;
        }
    }
    if (!found) {
        Line header;
        header.kind = Line::Kind::Section;
        header.name = section;
        header.text = u'[' + section + u']';
        header.ends = m_lineEnd;
        // Without this, the new header would be joined onto a last line that has no line end.
        if (!m_lines.empty() && !m_lines.back().ends.endsWith('\n'))
            m_lines.back().ends += m_lineEnd;
        m_lines.push_back(std::move(header));
        m_lines.push_back(std::move(entry));
        return;
    }
    // A last line without its line end gets one before a new line follows it.
    if (insertAt > 0 && !m_lines[insertAt - 1].ends.endsWith('\n'))
        m_lines[insertAt - 1].ends += m_lineEnd;
    m_lines.insert(m_lines.begin() + static_cast<std::ptrdiff_t>(insertAt), std::move(entry));
}

void IniFile::writeInteger(const QString &section, const QString &key, int value) {
    writeString(section, key, QString::number(value));
}

void IniFile::writeBool(const QString &section, const QString &key, bool value) {
    writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void IniFile::deleteKey(const QString &section, const QString &key) {
    // findEntry runs again after each erase because indices shift. The loop ends when no section
    // of that name holds the key.
    for (qsizetype at = findEntry(section, key); at >= 0; at = findEntry(section, key)) {
        m_lines.erase(m_lines.begin() + at);
        m_modified = true;
    }
}

void IniFile::save() {
    if (isUnreadable())
        throw Exception(
            QStringLiteral("Could not save %1: it could not be read (%2), so it was left as it was")
                .arg(m_path, m_readError));
    // An existing, unchanged file is not rewritten at all.
    if (m_existed && !m_modified)
        return;
    QByteArray bytes = m_byteOrderMark;
    // Unchanged lines encode back to the bytes they were read from and keep their own line ends.
    for (const Line &line : m_lines) {
        bytes += LosslessText::encode(line.text);
        bytes += line.ends;
    }
    AtomicFile::write(m_path, bytes);
    m_existed = true;
    m_modified = false;
}
