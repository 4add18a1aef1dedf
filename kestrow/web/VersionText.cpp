/*
 * Splits version texts into numbers and a suffix and orders them, so that a server's offered
 * version can be compared with the local one.
 */
#include "web/VersionText.h"

#include <QRegularExpression>

#include <tuple>

bool VersionText::Parts::operator>(const Parts &other) const {
    // The first differing field decides, and the suffix is compared as text: 2.1 build 100 beats
    // 2.1 build 25.
    return std::tie(major, minor, build, suffix) >
           std::tie(other.major, other.minor, other.build, other.suffix);
}

std::optional<VersionText::Parts> VersionText::parse(const QString &text) {
    // Nine digits at most always fit in an int. "v2.1 Build 25 f" gives 2, 1, 25, "f"; a missing
    // minor or build captures nothing and counts as 0.
    static const QRegularExpression pattern(
        QStringLiteral(
            R"(^\s*[vV]?\s*(\d{1,9})(?:\.(\d{1,9}))?\s*(?:(?:Build|Beta)\s*)?(\d{1,9})?\s*(.*?)\s*$)"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    Parts parts;
    parts.major = match.captured(1).toInt();
    parts.minor = match.captured(2).toInt();
    parts.build = match.captured(3).toInt();
    parts.suffix = match.captured(4);
    return parts;
}

QString VersionText::comparedLocal(const QString &local, const QString &server) {
    QString compared = local;
    if (compared.contains(QStringLiteral("Beta")) && !server.contains(QStringLiteral("Beta")))
        compared.replace(QStringLiteral("Beta"), QStringLiteral("Build"));
    return compared;
}

bool VersionText::isNewer(const QString &server, const QString &local) {
    const std::optional<Parts> offered = parse(server);
    if (!offered)
        return false;
    const std::optional<Parts> installed = parse(local);
    return !installed || *offered > *installed;
}
