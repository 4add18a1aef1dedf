#pragma once

// Version texts of the program ("v2.1 Build 25 f", "v2.1 Beta 3") and their order. They compare
// as versions, not as text: major, minor and build as numbers, then the letter suffix, so that
// "Build 100" comes after "Build 25".

#include <QString>

#include <optional>

class VersionText {
public:
    // The version this program is.
    static constexpr char ProgramVersion[] = "v2.1 Build 25 f";

    struct Parts {
        int major = 0;
        int minor = 0;
        int build = 0;
        QString suffix; // what follows the build number, trimmed
        bool operator>(const Parts &other) const;
    };

    // Empty when the text is no version ("v" is optional; "Build" or "Beta" before the build).
    static std::optional<Parts> parse(const QString &text);
    // The text a local version is compared as: a "Beta" program compared with a release is
    // taken as that build of the release.
    static QString comparedLocal(const QString &local, const QString &server);
    // True when `server` is a later version than `local`; a server text that is no version is
    // never later; a local text that is none is older than any version.
    static bool isNewer(const QString &server, const QString &local);
};
