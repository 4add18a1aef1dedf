#include "app/StartUp.h"

#include "controller/DrovoLink.h"

std::optional<QString> checkLibraryVersion(const QString &reported) {
    const QString expected = QString::fromLatin1(ExpectedLibraryVersion);
    if (reported == expected)
        return std::nullopt;
    return QStringLiteral("Wrong version of drovoApi.dll (") + reported + QStringLiteral(") expecting ") +
           expected;
}

QString reportedLibraryVersion() {
    return DrovoLink::version();
}
