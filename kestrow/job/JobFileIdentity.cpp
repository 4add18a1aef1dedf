/*
 * Captures a regular file's absolute path, size and modification time so that equality compares
 * all three; anything else yields no identity.
 */
#include "job/JobFileIdentity.h"

#include <QFileInfo>

std::optional<JobFileIdentity> JobFileIdentity::of(const QString &path) {
    const QFileInfo info(path);
    if (!info.isFile())
        return std::nullopt;
    JobFileIdentity identity;
    identity.m_path = info.absoluteFilePath();
    identity.m_size = info.size();
    identity.m_modified = info.lastModified();
    return identity;
}
