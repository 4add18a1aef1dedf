#pragma once

// Which file a compiled program came from: its path, size and modification time. Two loads of the
// same path are the same job only while the file itself has not changed on disk.

#include <QDateTime>
#include <QString>

#include <optional>

class JobFileIdentity {
public:
    // std::nullopt when the file does not exist (or is no regular file).
    static std::optional<JobFileIdentity> of(const QString &path);

    const QString &path() const { return m_path; }
    bool operator==(const JobFileIdentity &other) const = default;

private:
    QString m_path;
    qint64 m_size = 0;
    QDateTime m_modified;
};
