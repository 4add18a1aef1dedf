#include "kestrow/settings/TempRoots.h"

#include "settings/IniFile.h"

#include "core/Exceptions.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

class IniFileTest : public ::testing::Test {
protected:
    QTemporaryDir m_dir;
    QString path() const { return m_dir.path() + QStringLiteral("/test.ini"); }
};

TEST_F(IniFileTest, sectionsAndKeysMatchWithoutCase) {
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
    EXPECT_EQ(ini.readInteger(QStringLiteral("Values"), QStringLiteral("A"), 0), 1);
    EXPECT_EQ(ini.readInteger(QStringLiteral("Values"), QStringLiteral("B"), 0), 3);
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
    EXPECT_FALSE(ini.existed());
    EXPECT_FALSE(ini.isModified());
    ini.writeBool(QStringLiteral("Values"), QStringLiteral("On"), true);
    EXPECT_TRUE(ini.isModified());
    ini.save();
    EXPECT_EQ(TempRoots::readFile(path()), QByteArray("[Values]\nOn=1\n"));
}

TEST_F(IniFileTest, aFailedSaveThrowsAndLeavesTheFileWhole) {
    if (geteuid() == 0)
        GTEST_SKIP() << "folder permissions do not bind the superuser";
    TempRoots::writeFile(path(), "[Values]\nA=1\n");
    IniFile ini(path());
    ini.writeInteger(QStringLiteral("Values"), QStringLiteral("A"), 2);
    QFile::setPermissions(m_dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    EXPECT_THROW(ini.save(), Exception);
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
        EXPECT_TRUE(e.message().contains(QStringLiteral("/plain/test.ini"))) << e.what();
    }
}

} // namespace
