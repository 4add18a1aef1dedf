/*
 * Checks FileList, which stores one path per line. A written list ends every line in CRLF and
 * encodes paths as UTF-8, and reading gives the same list back. Lines that are not UTF-8 or hold a
 * NUL are kept byte for byte, and writing a list nobody changed leaves the file as it was. A
 * failed write leaves the old file whole and no temporary file behind, and a folder or pipe reads
 * as an empty list without blocking. The fixture gives each test a temporary folder and the list
 * path inside it.
 */
#include "kestrow/settings/FileSizeLimit.h"
#include "kestrow/settings/TempRoots.h"

#include "settings/FileList.h"

#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <gtest/gtest.h>

namespace {

class FileListStorageTest : public ::testing::Test {
protected:
    QTemporaryDir m_dir;
    QString path() const { return m_dir.filePath(QStringLiteral("favorites.kvx")); }
};

// ü and ï are written as their two-byte UTF-8 sequences. A missing file reads as an empty list.
TEST_F(FileListStorageTest, RoundTripsWithCrLfLineEnds) {
    const QStringList entries{QStringLiteral("/jobs/ünïcode job.tap"), QStringLiteral("/jobs/b.tap")};
    ASSERT_TRUE(FileList::write(path(), entries));
    EXPECT_EQ(TempRoots::readFile(path()), QByteArray("/jobs/\xc3\xbcn\xc3\xaf"
                                                      "code job.tap\r\n/jobs/b.tap\r\n"));
    EXPECT_EQ(FileList::read(path()), entries);
    EXPECT_TRUE(FileList::read(m_dir.filePath(QStringLiteral("missing.kvx"))).isEmpty());
}

// Regression: lines that were not UTF-8 or held a NUL were dropped, and the next close wrote the
// list back without them (108 bytes became 58).
TEST_F(FileListStorageTest, DamagedLinesAreKeptByteForByte) {
    // One line is not UTF-8 and holds a NUL, one line is empty, and one holds a non-UTF-8 byte and
    // ends in a bare LF.
    static const char damaged[] =
        "/jobs/one.tap\r\n\xff\xfe\x00junk\r\n\r\n/jobs/caf\xe9.tap\n/jobs/two.tap\r\n";
    // sizeof counts the closing NUL, so one byte is taken off. Building the array from this length
    // keeps the embedded NUL, where a plain C string would stop.
    const QByteArray original(damaged, sizeof damaged - 1);
    TempRoots::writeFile(path(), original);

    QStringList list = FileList::read(path());
    ASSERT_EQ(list.size(), 4) << "only the empty line is no entry";
    EXPECT_EQ(list.first(), QStringLiteral("/jobs/one.tap"));
    EXPECT_EQ(list.last(), QStringLiteral("/jobs/two.tap"));

    ASSERT_TRUE(FileList::write(path(), list));
    // Writing the unchanged list back leaves the file identical, bare LF included.
    EXPECT_EQ(TempRoots::readFile(path()), original) << "a list nobody changed is not rewritten";

    list.prepend(QStringLiteral("/jobs/new.tap"));
    ASSERT_TRUE(FileList::write(path(), list));
    // Once the list changes it is written whole: every line gets CRLF, the line that had a bare LF
    // included, while the damaged lines keep their original bytes.
    EXPECT_EQ(TempRoots::readFile(path()), QByteArray("/jobs/new.tap\r\n/jobs/one.tap\r\n") +
                                               QByteArray("\xff\xfe\x00junk\r\n", 9) +
                                               QByteArray("/jobs/caf\xe9.tap\r\n/jobs/two.tap\r\n"));
    EXPECT_EQ(FileList::read(path()), list);
}

TEST_F(FileListStorageTest, AFailedWriteSaysWhyAndLeavesTheOldFileWhole) {
    const QByteArray original("/jobs/kept.tap\r\n");
    TempRoots::writeFile(path(), original);
    QStringList big;
    for (int i = 0; i < 200; ++i)
        big.append(QStringLiteral("/jobs/a-rather-long-folder-name/job-%1.tap").arg(i));

    const struct {
        const char *name;
        QString target;
    } cases[] = {
        {"full disk", path()},
        {"folder is a file", m_dir.filePath(QStringLiteral("favorites.kvx/inner.kvx"))},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QString error;
        {
            // While this object lives, writes past 1024 bytes fail. The 200 entries of about 45
            // bytes each need some 9 KB.
            FileSizeLimit fullDisk(1024);
            EXPECT_FALSE(FileList::write(c.target, big, &error));
        }
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(TempRoots::readFile(path()), original);
    }
    // Only the original file remains. Hidden is included so that a dot-named temporary file left
    // behind would also be listed.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("favorites.kvx")})
        << "no temporary file is left behind";
}

// Opening a fifo for reading blocks until a writer appears, so returning at all shows the type of
// the file is checked before it is read.
TEST_F(FileListStorageTest, AnythingButARegularFileReadsAsEmptyWithoutWaiting) {
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("favorites.kvx")));
    EXPECT_TRUE(FileList::read(path()).isEmpty());
    const QString fifo = m_dir.filePath(QStringLiteral("recentFiles.kvx"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    EXPECT_TRUE(FileList::read(fifo).isEmpty());
}

} // namespace
