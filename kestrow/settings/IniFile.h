#pragma once

// A small INI file as the preferences need it: sections and keys match without regard to case,
// values are read and written key by key, and every line the program does not change stays as it
// was, byte for byte (unknown keys, comments, stray text, text that is not valid UTF-8, line
// ends). save() replaces the file atomically, so a failed save leaves the previous file whole.

#include <QString>

#include <vector>

class IniFile {
public:
    // Reads the file when it exists. A missing file reads as empty; so does one that exists but
    // cannot be read, which save() then refuses to replace.
    explicit IniFile(QString path);

    const QString &path() const { return m_path; }
    // Whether the file existed when it was read (also when it could not be read).
    bool existed() const { return m_existed; }
    // Why an existing file could not be read; empty when it was read or is missing.
    const QString &readError() const { return m_readError; }
    bool isUnreadable() const { return !m_readError.isEmpty(); }
    bool isModified() const { return m_modified; }

    bool valueExists(const QString &section, const QString &key) const;
    QString readString(const QString &section, const QString &key, const QString &defaultValue) const;
    // Decimal (or "$"/"0x" hexadecimal) text; anything else gives the default.
    int readInteger(const QString &section, const QString &key, int defaultValue) const;
    // An integer, not 0 meaning true.
    bool readBool(const QString &section, const QString &key, bool defaultValue) const;

    void writeString(const QString &section, const QString &key, const QString &value);
    void writeInteger(const QString &section, const QString &key, int value);
    void writeBool(const QString &section, const QString &key, bool value);
    // Removes the key from every section of that name.
    void deleteKey(const QString &section, const QString &key);

    // Writes the file when something changed or it did not exist yet. Throws Exception naming
    // the file when it cannot be written, and when it could not be read, since replacing it would
    // lose what it holds.
    void save();

    // Files larger than this are not preferences; reading them whole would only cost memory.
    static constexpr qint64 MaxFileSize = 16 * 1024 * 1024;

private:
    struct Line {
        enum class Kind { Section, Entry, Other };
        Kind kind = Kind::Other;
        QString text;    // the line as read or last written, without its line end
        QString name;    // section name, or key
        QString value;   // entry value
        QByteArray ends; // the line end as read: "\n", "\r\n" or none on a last line
    };

    // Index of the entry, or -1.
    qsizetype findEntry(const QString &section, const QString &key) const;

    QString m_path;
    QString m_readError;
    QByteArray m_byteOrderMark;
    QByteArray m_lineEnd = "\n"; // for new lines: the file's own
    bool m_existed = false;
    bool m_modified = false;
    std::vector<Line> m_lines;
};
