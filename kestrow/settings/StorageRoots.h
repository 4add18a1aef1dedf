#pragma once

// The two documents roots everything the program keeps lies under: the user's documents folder
// and the machine's shared documents folder (KESTROW_SHARED_DOCUMENTS; unset is no shared root).
// Both can be configured instead, for a packaged install or a test's temporary folders.

#include <QString>

#include <optional>

class StorageRoots {
public:
    // Without a trailing separator; the folder names glued to a root begin with one.
    static QString userDocuments();
    // Empty when the machine reports none.
    static QString sharedDocuments();

    // Configured roots replace the system's; std::nullopt keeps the system's for that root.
    static void configure(std::optional<QString> userDocuments, std::optional<QString> sharedDocuments);
    static void useSystemRoots();

private:
    static std::optional<QString> s_user;
    static std::optional<QString> s_shared;
};
