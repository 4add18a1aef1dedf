// Who may read what the program stores: the operator's own files (the preferences with the
// password record, the hot keys, the lists, the journal) are the operator's alone under any
// umask and whatever an older copy allowed; a shared file stays readable by the other users.

#include "settings/AtomicFile.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

#include <sys/stat.h>

namespace {

mode_t modeOf(const QString &path) {
    struct stat info {};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
    return info.st_mode & 07777;
}

TEST(AtomicFileTest, OwnFilesAreTheOperatorsAloneAndSharedOnesStayReadable) {
    const mode_t umaskBefore = ::umask(022);
    const struct Case {
        const char *name;
        AtomicFile::Folder folder;
        std::optional<mode_t> existing;
        mode_t expected;
    } cases[] = {
        {"a new file of the operator's", AtomicFile::Folder::Own, std::nullopt, 0600},
        {"an older copy readable by all", AtomicFile::Folder::Own, 0644, 0600},
        {"an older copy the operator made read-only", AtomicFile::Folder::Own, 0400, 0400},
        {"a new shared file", AtomicFile::Folder::Shared, std::nullopt, 0644},
        {"a shared file keeps its mode", AtomicFile::Folder::Shared, 0664, 0664},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("CPPref.ini"));
        if (c.existing) {
            QFile old(path);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            old.write("old");
            old.close();
            ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), *c.existing), 0);
        }
        AtomicFile::write(path, "[Values]\r\nAdminPasswordHash=x\r\n", c.folder);
        EXPECT_EQ(modeOf(path), c.expected);
    }
    ::umask(umaskBefore);
}

} // namespace
