#pragma once

// A small INI file as the preferences need it: sections and keys match without regard to case,
// values are read and written key by key, and every line the program does not know (unknown
// keys, comments, stray text) stays where it was. save() replaces the file atomically, so a
// failed save leaves the previous file whole.

#include <QString>

#include <vector>

class IniFile {
public:
    // Reads the file when it exists; a missing or unreadable file reads as empty.
    explicit IniFile(QString path);

    const QString &path() const { return m_path; }
    // Whether the file existed when it was read.
    bool existed() const { return m_existed; }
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

    // Throws Exception naming the file when it cannot be written.
    void save();

private:
    struct Line {
        enum class Kind { Section, Entry, Other };
        Kind kind = Kind::Other;
        QString text;  // the line as read, for sections and other lines
        QString name;  // section name, or key
        QString value; // entry value
    };

    // Index of the entry, or -1.
    qsizetype findEntry(const QString &section, const QString &key) const;

    QString m_path;
    bool m_existed = false;
    bool m_modified = false;
    std::vector<Line> m_lines;
};
