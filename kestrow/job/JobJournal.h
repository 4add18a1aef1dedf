#pragma once

// A running job's journal: which file, where its zero lay, which line ran and where the router
// stood, rewritten about once a second. It is replaced whole on every write, so a crash or a power
// cut leaves the last complete record; it is removed when the run ends, so a journal found at
// start means a job that did not end.

#include "core/GlobalObjects.h"

#include <QDateTime>
#include <QString>

#include <optional>

struct JobJournalRecord {
    QString path;
    qint64 size = 0;
    QDateTime modified;
    // The reported position minus the machine position (mm, A in degrees): the zero the operator
    // set, kept against the machine's own step count.
    TAxes zeroShift{};
    // Where the program's zero lies in the reported coordinates.
    TAxes runOffset{};
    bool inches = false;
    // The line executing, counted from 0, and the file's line count.
    int line = 0;
    int lines = 0;
    // Reported coordinates, mm.
    TAxes position{};

    // The file as it is now is the file the journal describes.
    bool fileUnchanged() const;
};

class JobJournal {
public:
    explicit JobJournal(QString filePath)
        : m_filePath(std::move(filePath)) {}

    // Throws an Exception naming the file when it cannot be written.
    void write(const JobJournalRecord &record) const;
    // std::nullopt when there is none, or what is there is no whole record.
    std::optional<JobJournalRecord> read() const;
    void remove() const;
    const QString &filePath() const { return m_filePath; }

    static QByteArray encode(const JobJournalRecord &record);
    static std::optional<JobJournalRecord> decode(const QByteArray &bytes);

private:
    QString m_filePath;
};
