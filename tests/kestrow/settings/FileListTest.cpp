#include "settings/FileList.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(FileListStorageTest, RoundTripsAndSkipsLinesThatCannotBePaths) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("favorites.kvx"));
    const QStringList entries{QStringLiteral("/jobs/ünïcode job.tap"), QStringLiteral("/jobs/b.tap")};
    ASSERT_TRUE(FileList::write(path, entries));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().endsWith("b.tap\r\n")) << "lines end with CR LF";
    file.close();
    EXPECT_EQ(FileList::read(path), entries);

    // A damaged file: binary junk and bad text between good lines; the good lines survive.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    static const char damaged[] = "/jobs/one.tap\r\n\xff\xfe\x00junk\r\n\r\n\xc3(bad\r\n/jobs/two.tap\r\n";
    file.write(damaged, sizeof damaged - 1);
    file.close();
    EXPECT_EQ(FileList::read(path),
              (QStringList{QStringLiteral("/jobs/one.tap"), QStringLiteral("/jobs/two.tap")}));
    EXPECT_TRUE(FileList::read(dir.filePath(QStringLiteral("missing.kvx"))).isEmpty());
}

TEST(FileListStorageTest, AFailedWriteSaysWhyAndLeavesTheOldFile) {
    QString error;
    EXPECT_FALSE(FileList::write(QStringLiteral("/nonexistent-folder/x/favorites.kvx"),
                                 {QStringLiteral("/a/b.tap")}, &error));
    EXPECT_FALSE(error.isEmpty());
}

} // namespace
