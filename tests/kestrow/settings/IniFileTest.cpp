/*
 * Checks the ini reader and writer against real files in a temporary folder. An IniFile reads its
 * file once when it is built. It finds sections and keys without regard to case, and it keeps
 * every line it does not change: comments, stray text, spacing, non-UTF-8 bytes, CR LF line ends
 * and a byte order mark. save() writes back only the lines that changed, throws an Exception that
 * names the path when it cannot write, and leaves the old file whole. Paths that are not regular
 * files (a folder, a pipe) are marked unreadable and are never replaced.
 */
#include "kestrow/settings/FileSizeLimit.h"
#include "kestrow/settings/TempRoots.h"

#include "settings/IniFile.h"

#include "core/Exceptions.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

class IniFileTest : public ::testing::Test {
protected:
    QTemporaryDir m_dir;
    QString path() const { return m_dir.path() + QStringLiteral("/test.ini"); }
};

TEST_F(IniFileTest, sectionsAndKeysMatchWithoutCase) {
    // Spaces around the value are trimmed, while spaces inside it and backslashes are kept as
    // written.
    TempRoots::writeFile(path(), "[Values]\nSafeHeightUp = 0.5 \n[file]\nCurrentFileTap=C:\\a b.tap\n");
    IniFile ini(path());
    EXPECT_TRUE(ini.existed());
    EXPECT_EQ(ini.readString(QStringLiteral("VALUES"), QStringLiteral("safeheightup"), {}),
              QStringLiteral("0.5"));
    EXPECT_EQ(ini.readString(QStringLiteral("File"), QStringLiteral("CurrentFileTap"), {}),
              QStringLiteral("C:\\a b.tap"));
    EXPECT_EQ(ini.readString(QStringLiteral("File"), QStringLiteral("Missing"), QStringLiteral("d")),
              QStringLiteral("d"));
    // A key of another section is not found.
    EXPECT_FALSE(ini.valueExists(QStringLiteral("Values"), QStringLiteral("CurrentFileTap")));
}

TEST_F(IniFileTest, writingKeepsUnknownLinesAndTheirOrder) {
    TempRoots::writeFile(path(),
                         "; written by hand\n[Values]\nZeta=1\ngarbage line\nAlpha=2\n\n[Other]\nKeep=me\n");
    IniFile ini(path());
    ini.writeString(QStringLiteral("values"), QStringLiteral("ALPHA"), QStringLiteral("3"));
    ini.writeString(QStringLiteral("Values"), QStringLiteral("New"), QStringLiteral("4"));
    ini.writeString(QStringLiteral("Position"), QStringLiteral("MainFormTop"), QStringLiteral("1"));
    // Three writes: an existing key with a different spelling, a new key in an existing section,
    // and a key in a section that does not exist yet, which is added as a new section at the end
    // of the file.
    ini.save();
    // The existing key keeps its own spelling; a new key joins the end of its section.
    EXPECT_EQ(
        TempRoots::readFile(path()),
        QByteArray("; written by hand\n[Values]\nZeta=1\ngarbage line\nAlpha=3\nNew=4\n\n[Other]\nKeep=me\n"
                   "[Position]\nMainFormTop=1\n"));
}

TEST_F(IniFileTest, duplicateSectionsReadTheFirstHolderAndDeleteEverywhere) {
    TempRoots::writeFile(path(), "[Values]\nA=1\n[Values]\nA=2\nB=3\n");
    IniFile ini(path());
    // With [Values] twice, A is read from the first section, and B, which only the second holds,
    // from there.
    EXPECT_EQ(ini.readInteger(QStringLiteral("Values"), QStringLiteral("A"), 0), 1);
    EXPECT_EQ(ini.readInteger(QStringLiteral("Values"), QStringLiteral("B"), 0), 3);
    // The write goes to the section that holds B; deleteKey removes A from both sections and
    // leaves the section headers.
    ini.writeInteger(QStringLiteral("Values"), QStringLiteral("B"), 5);
    ini.deleteKey(QStringLiteral("Values"), QStringLiteral("a"));
    ini.save();
    EXPECT_EQ(TempRoots::readFile(path()), QByteArray("[Values]\n[Values]\nB=5\n"));
}

TEST_F(IniFileTest, integersAndBooleans) {
    TempRoots::writeFile(
        path(), "\xEF\xBB\xBF[V]\r\nDec=42\r\nHex=$FF\r\nCHex=0x10\r\nBad=4x\r\nOn=1\r\nOff=0\r\nEmpty=\r\n");
    IniFile ini(path());
    const QString v = QStringLiteral("V");
    EXPECT_EQ(ini.readInteger(v, QStringLiteral("Dec"), 0), 42);
    // "$FF" and "0x10" are both read as hex (255 and 16); "4x" is not a whole number, so the
    // default is returned, and so it is for an empty value.
    EXPECT_EQ(ini.readInteger(v, QStringLiteral("Hex"), 0), 255);
    EXPECT_EQ(ini.readInteger(v, QStringLiteral("CHex"), 0), 16);
    EXPECT_EQ(ini.readInteger(v, QStringLiteral("Bad"), 7), 7);
    EXPECT_EQ(ini.readInteger(v, QStringLiteral("Empty"), 7), 7);
    EXPECT_TRUE(ini.readBool(v, QStringLiteral("On"), false));
    EXPECT_FALSE(ini.readBool(v, QStringLiteral("Off"), true));
    EXPECT_TRUE(ini.readBool(v, QStringLiteral("Missing"), true));
}

TEST_F(IniFileTest, aMissingFileReadsEmptyAndIsCreatedOnSave) {
    IniFile ini(path());
    // A missing file is not an error: reads give their defaults and nothing counts as modified
    // until the first write.
    EXPECT_FALSE(ini.existed());
    EXPECT_FALSE(ini.isModified());
    ini.writeBool(QStringLiteral("Values"), QStringLiteral("On"), true);
    EXPECT_TRUE(ini.isModified());
    ini.save();
    EXPECT_EQ(TempRoots::readFile(path()), QByteArray("[Values]\nOn=1\n"));
}

TEST_F(IniFileTest, aFailedSaveThrowsAndLeavesTheFileWhole) {
    // The superuser can write into a read-only folder, so the failure this test needs would not
    // happen.
    if (geteuid() == 0)
        GTEST_SKIP() << "folder permissions do not bind the superuser";
    TempRoots::writeFile(path(), "[Values]\nA=1\n");
    IniFile ini(path());
    ini.writeInteger(QStringLiteral("Values"), QStringLiteral("A"), 2);
    // Without write permission on the folder the file cannot be replaced.
    QFile::setPermissions(m_dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    EXPECT_THROW(ini.save(), Exception);
    // Permissions are restored before the file is read back and before the temporary folder is
    // removed.
    QFile::setPermissions(m_dir.path(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_EQ(TempRoots::readFile(path()), QByteArray("[Values]\nA=1\n"));
}

TEST_F(IniFileTest, aFileThatCannotBeCreatedThrowsNamingIt) {
    TempRoots::writeFile(m_dir.path() + QStringLiteral("/plain"), "not a folder");
    IniFile ini(m_dir.path() + QStringLiteral("/plain/test.ini"));
    ini.writeInteger(QStringLiteral("Values"), QStringLiteral("A"), 2);
    try {
        ini.save();
        FAIL() << "no error";
    } catch (const Exception &e) {
        // The message must hold the path given to the constructor, so the user can tell which file
        // failed.
        EXPECT_TRUE(e.message().contains(QStringLiteral("/plain/test.ini"))) << e.what();
    }
}

// Regression: text that was not UTF-8 came back as U+FFFD at the next save, so a Latin-1
// "café.tap" was lost for good; CR LF line ends became LF.
TEST_F(IniFileTest, linesTheProgramDoesNotChangeStayByteForByte) {
    // The file holds Latin-1 bytes (é as 0xE9), CR LF line ends, spaces around '=' and a last line
    // with no line end.
    const QByteArray original("\xEF\xBB\xBF[File]\r\nCurrentFileTap=/jobs/caf\xe9.tap\r\n; r\xe9sum\xe9\r\n"
                              "[Values]\r\nA = 1\r\nB=2");
    TempRoots::writeFile(path(), original);
    IniFile ini(path());
    const QString tap = ini.readString(QStringLiteral("File"), QStringLiteral("CurrentFileTap"), {});
    EXPECT_TRUE(tap.startsWith(QStringLiteral("/jobs/caf")));
    // Written back as read (as SaveSettings does with the last file): nothing changes.
    ini.writeString(QStringLiteral("File"), QStringLiteral("CurrentFileTap"), tap);
    ini.writeInteger(QStringLiteral("Values"), QStringLiteral("A"), 1);
    // Writing a value that matches what the file holds (the same text, or 1 for "A = 1") marks
    // nothing modified, so save() writes the same bytes back.
    EXPECT_FALSE(ini.isModified());
    ini.save();
    EXPECT_EQ(TempRoots::readFile(path()), original);

    // After a real change, B is rewritten, and the new key C gets a CR LF like the rest of the
    // file; the last line "B=2" gets its missing line end so C starts on a line of its own.
    ini.writeInteger(QStringLiteral("Values"), QStringLiteral("B"), 3);
    ini.writeInteger(QStringLiteral("Values"), QStringLiteral("C"), 4);
    ini.save();
    EXPECT_EQ(TempRoots::readFile(path()),
              QByteArray("\xEF\xBB\xBF[File]\r\nCurrentFileTap=/jobs/caf\xe9.tap\r\n; r\xe9sum\xe9\r\n"
                         "[Values]\r\nA = 1\r\nB=3\r\nC=4\r\n"));
}

// Regression: on a full disk the save counted as done and the file was left empty.
TEST_F(IniFileTest, aFullDiskThrowsNamingTheFileAndLeavesItWhole) {
    const QByteArray original("[Values]\nA=1\n");
    TempRoots::writeFile(path(), original);
    IniFile ini(path());
    // 4096 characters of value make the file larger than the 1024 given to FileSizeLimit below, so
    // the write cannot finish.
    ini.writeString(QStringLiteral("Values"), QStringLiteral("Long"), QString(4096, u'x'));
    try {
        FileSizeLimit fullDisk(1024);
        ini.save();
        ADD_FAILURE() << "the save counted as done";
    } catch (const Exception &e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Could not save ") + path())) << e.what();
    }
    EXPECT_EQ(TempRoots::readFile(path()), original);
    // Hidden files are listed too, so the check also shows that no half-written or temporary file
    // was left next to test.ini.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("test.ini")});
}

TEST_F(IniFileTest, aFileThatCannotBeReadIsNeverReplaced) {
    const struct {
        const char *name;
        // Each case puts something that is not a regular file at the path before an IniFile opens
        // it.
        void (*make)(const QString &path);
    } cases[] = {
        {"folder", [](const QString &p) { QDir().mkpath(p); }},
        {"pipe", [](const QString &p) { ::mkfifo(QFile::encodeName(p).constData(), 0600); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString at = m_dir.filePath(QString::fromLatin1(c.name) + QStringLiteral(".ini"));
        c.make(at);
        IniFile ini(at);
        EXPECT_TRUE(ini.existed());
        EXPECT_TRUE(ini.isUnreadable());
        // Nothing can be read from an unreadable path, so reads return their defaults.
        EXPECT_EQ(ini.readInteger(QStringLiteral("Values"), QStringLiteral("A"), 7), 7);
        ini.writeInteger(QStringLiteral("Values"), QStringLiteral("A"), 2);
        EXPECT_THROW(ini.save(), Exception);
        // The failed save must leave the folder or pipe where it is, not a new file in its place.
        EXPECT_FALSE(QFileInfo(at).isFile()) << "still the " << c.name;
    }
}

} // namespace

namespace {
// Found by fuzzing: a last line that ends in a lone CR ends no line for a reader, so a section
// written after it ran into it and its keys were lost at the next read.
TEST(IniFileFuzzFindingTest, AKeyAddedAfterALastLineEndingInALoneCarriageReturnReadsBack) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("CPPref.ini"));
    // Three inputs: a fuzzer input, a file whose lines all end in a lone CR, and one whose last
    // line has no line end.
    for (const QByteArray &content : {QByteArray::fromBase64("UFtTZXR0aW5nc10NCkxhc1NldHRpbmcv//////9zXQ0="),
                                      QByteArray("[Settings]\rLast=1\r"), QByteArray("[Settings]\nLast=1")}) {
        SCOPED_TRACE(content.toStdString());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        {
            IniFile ini(path);
            // One key goes into a new section and one into an existing section that ends at the
            // last line, so both places where text is added are checked.
            ini.writeString(QStringLiteral("Fuzz"), QStringLiteral("Key"), QStringLiteral("value"));
            ini.writeString(QStringLiteral("Settings"), QStringLiteral("Added"), QStringLiteral("yes"));
            ini.save();
        }
        // A fresh IniFile reads the saved bytes from disk, so the check covers what the next
        // reader sees.
        IniFile again(path);
        EXPECT_EQ(again.readString(QStringLiteral("Fuzz"), QStringLiteral("Key"), QString()),
                  QStringLiteral("value"));
        EXPECT_EQ(again.readString(QStringLiteral("Settings"), QStringLiteral("Added"), QString()),
                  QStringLiteral("yes"));
    }
}
} // namespace
