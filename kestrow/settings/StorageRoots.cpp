/*
 * Resolves the two documents roots: a configured value in the static optionals wins over the
 * system's location, and either path is trimmed and stripped of trailing separators the same way.
 */
#include "settings/StorageRoots.h"

#include <QDir>
#include <QStandardPaths>

std::optional<QString> StorageRoots::s_user;
std::optional<QString> StorageRoots::s_shared;

namespace {

QString withoutTrailingSeparator(QString root) {
    root = QDir::fromNativeSeparators(root.trimmed());
    // A lone "/" is kept as the root: for example "/home/u/Docs//" becomes "/home/u/Docs".
    while (root.size() > 1 && root.endsWith(u'/'))
        root.chop(1);
    return root;
}

} // namespace

QString StorageRoots::userDocuments() {
    if (s_user)
        return withoutTrailingSeparator(*s_user);
    return withoutTrailingSeparator(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
}

QString StorageRoots::sharedDocuments() {
    if (s_shared)
        return withoutTrailingSeparator(*s_shared);
    // An unset variable reads as an empty string, so there is no shared root.
    return withoutTrailingSeparator(qEnvironmentVariable("KESTROW_SHARED_DOCUMENTS"));
}

void StorageRoots::configure(std::optional<QString> userDocuments, std::optional<QString> sharedDocuments) {
    s_user = std::move(userDocuments);
    s_shared = std::move(sharedDocuments);
}

void StorageRoots::useSystemRoots() {
    // Cleared optionals make the next call fall back to the system lookups.
    s_user.reset();
    s_shared.reset();
}
