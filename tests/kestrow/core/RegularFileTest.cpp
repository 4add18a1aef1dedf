// Only a regular file is read: a pipe would hold the program in its read for ever, and a device
// or a folder holds no stored data.

#include "core/RegularFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// The link and the plain file must read back the same bytes; every other path must give its reason
// and leave the file closed.
TEST(RegularFileTest, OnlyARegularFileIsOpenedAndNothingElseBlocks) {
    QTemporaryDir dir;
    const QString plain = dir.filePath(QStringLiteral("vtc.kvx"));
    {
        QFile f(plain);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("X=1\r\n");
    }
    const QString pipe = dir.filePath(QStringLiteral("pipe"));
    // mkfifo makes a named pipe with no writer, and the case checks that openForReading refuses it
    // rather than opening it.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString link = dir.filePath(QStringLiteral("link"));
    // The link points at the plain file, so the case checks that a link to a regular file is
    // followed and read.
    ASSERT_TRUE(QFile::link(plain, link));
    // Each case pairs a path with the reason openForReading must return; an empty reason means the
    // file opens and reads back the bytes written above.
    const struct {
        const char *name;
        QString path;
        const char *why;
    } cases[] = {
        {"a regular file", plain, ""},
        {"a link to one, in the operator's own folder", link, ""},
        {"a pipe, which must not wait for a writer", pipe, "it is not a regular file"},
        {"a device", QStringLiteral("/dev/zero"), "it is not a regular file"},
        {"a folder", dir.path(), "it is not a regular file"},
        {"nothing there", dir.filePath(QStringLiteral("gone.kvx")), "it does not exist"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QFile file(c.path);
        EXPECT_EQ(RegularFile::openForReading(file), QString::fromLatin1(c.why));
        // The file is open exactly when no reason came back, so a refusal never leaves the QFile
        // open.
        EXPECT_EQ(file.isOpen(), QString::fromLatin1(c.why).isEmpty());
        if (file.isOpen()) {
            EXPECT_EQ(file.readAll(), QByteArray("X=1\r\n"));
        }
    }
}

} // namespace
