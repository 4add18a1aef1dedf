// The stored text files on any bytes: the preferences (IniFile) and the favourites and recent
// lists (FileList). Each is read, asked, changed, saved and read again; what was not changed must
// come back as it was.

#include "FuzzSupport.h"

#include "settings/FileList.h"
#include "settings/IniFile.h"

#include "core/Exceptions.h"

#include <QFile>

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    Fuzz::startQt<QCoreApplication>();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size) {
    const QString iniPath = Fuzz::writeInput(QStringLiteral("CPPref.ini"), data, size);
    {
        IniFile ini(iniPath);
        (void)ini.readString(QStringLiteral("Settings"), QStringLiteral("LastFile"), QString());
        (void)ini.readInteger(QStringLiteral("Settings"), QStringLiteral("UnitSize"), 0);
        (void)ini.readBool(QStringLiteral("settings"), QStringLiteral("aaxischecked"), false);
        ini.writeString(QStringLiteral("Fuzz"), QStringLiteral("Key"), QStringLiteral("value"));
        bool saved = false;
        try {
            ini.save();
            saved = true;
        } catch (const Exception &) {
        }
        if (saved) {
            IniFile again(iniPath);
            if (again.readString(QStringLiteral("Fuzz"), QStringLiteral("Key"), QString()) !=
                QStringLiteral("value"))
                std::abort();
        }
    }

    const QString listPath = Fuzz::writeInput(QStringLiteral("Recent.txt"), data, size);
    const QStringList list = FileList::read(listPath);
    const QString copyPath = Fuzz::folder().filePath(QStringLiteral("Recent copy.txt"));
    QFile::remove(copyPath);
    if (FileList::write(copyPath, list) && FileList::read(copyPath) != list)
        std::abort();
    return 0;
}
