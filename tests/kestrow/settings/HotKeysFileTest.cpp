/*
 * Checks how the hot key file's load and save functions handle the fixed-size binary file of 208
 * bytes, which holds 26 records of 8 bytes each. Each record holds a key for set 1 at its offset
 * and a key for set 2 four bytes later. The tests cover several cases: a missing file gets the
 * defaults written, and a file of any other size is reported once and rewritten. A folder that
 * cannot take the file is reported by the load, while the save throws. Each test has its own
 * temporary folder, and the fixture's ScriptedDialogsGuard holds the messages a test expects.
 */
#include "kestrow/settings/TempRoots.h"

#include "settings/HotKeysFile.h"
#include "settings/HotKeysRec.h"

#include "core/Exceptions.h"
#include "support/ScriptedDialogs.h"

#include <QtEndian>

#include <gtest/gtest.h>

namespace {

class HotKeysFileTest : public ::testing::Test {
protected:
    ScriptedDialogsGuard m_dialogs;
    QTemporaryDir m_dir;
    QString path() const { return m_dir.path() + QStringLiteral("/HotKeys.kvx"); }
    // Reads a signed 32-bit value stored little-endian at a byte offset, so the checks give the
    // same result on any host; the caller keeps offset + 4 within the array.
    static int32_t at(const QByteArray &bytes, int offset) {
        return qFromLittleEndian<int32_t>(bytes.constData() + offset);
    }
};

TEST_F(HotKeysFileTest, aMissingFileGetsTheDefaultsWrittenAtTheirOffsets) {
    THotKeysRec record;
    LoadHotKeysInfo(record, path());
    const QByteArray bytes = TempRoots::readFile(path());
    // 26 records × 8 bytes = 208, the only size the record reader accepts.
    ASSERT_EQ(bytes.size(), 208);
    const struct {
        int offset;
        int32_t key;
    } defaults[] = {
        {0, 39},       {8, 37},       {16, 38},      {24, 40},      {32, 33},      {40, 34}, {48, 33},
        {56, 34},      {64, 36},      {72, 35},      {80, 107},     {88, 109},     {96, 12}, {104, 0x404C},
        {112, 0x4044}, {120, 0x4052}, {128, 0x4050}, {136, 0x4055}, {144, 0x4045}, {152, 0}, {200, 0},
    };
    for (const auto &d : defaults) {
        SCOPED_TRACE(d.offset);
        EXPECT_EQ(at(bytes, d.offset), d.key);
        // The checked offsets run 0 to 152 and then 200; a missing file starts set 2 at zero in
        // each of them.
        EXPECT_EQ(at(bytes, d.offset + 4), 0) << "key set 2 starts empty";
    }
    // EStop1 is the record at offset 144, so the record in memory matches what was written.
    EXPECT_EQ(record.EStop1, 0x4045);
}

TEST_F(HotKeysFileTest, everyFieldSurvivesSaveAndLoad) {
    THotKeysRec record;
    int32_t value = 1;
    for (int32_t THotKeysRec::*field : THotKeysRec::fields())
        record.*field = value++ * 0x01010101;
    record.RunScan1 = 0x2000 + 'S';
    SaveHotKeysInfo(record, path());
    const QByteArray bytes = TempRoots::readFile(path());
    // RunScan1 is the record at offset 168 (the 22nd), which the defaults table above does not
    // check.
    EXPECT_EQ(at(bytes, 168), 0x2000 + 'S');
    EXPECT_EQ(at(bytes, 4), 2 * 0x01010101);
    THotKeysRec loaded;
    LoadHotKeysInfo(loaded, path());
    EXPECT_EQ(loaded, record);
}

TEST_F(HotKeysFileTest, aFileOfAnotherSizeIsReplacedByTheDefaultsAndReportedOnce) {
    const struct {
        const char *name;
        QByteArray content;
    } cases[] = {
        {"truncated", QByteArray(100, '\x7f')},
        {"oversized", QByteArray(212, '\x7f')},
        {"empty", QByteArray()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TempRoots::writeFile(path(), c.content);
        // Each size, including 0, takes the damaged-file path; the second load below expects no
        // new message, because the file now has the right size.
        m_dialogs->expect(QStringLiteral("The HotKeys File was damaged"));
        THotKeysRec record;
        LoadHotKeysInfo(record, path());
        EXPECT_EQ(record.JogXPos1, 39);
        EXPECT_EQ(record.JogXPos2, 0);
        EXPECT_EQ(TempRoots::readFile(path()).size(), 208);
        // Rewritten whole: the next start is silent.
        THotKeysRec again;
        LoadHotKeysInfo(again, path());
        EXPECT_EQ(again, record);
    }
}

TEST_F(HotKeysFileTest, aFailedWriteIsReportedAndTheDefaultsStay) {
    TempRoots::writeFile(m_dir.path() + QStringLiteral("/plain"), "x");
    m_dialogs->expect(QStringLiteral("Could not save HotKeys File. Could not write "));
    THotKeysRec record;
    // "plain" is a regular file, so nothing can be created under it; the load reports the failed
    // write in a dialog instead of throwing and keeps the defaults it filled in.
    LoadHotKeysInfo(record, m_dir.path() + QStringLiteral("/plain/HotKeys.kvx"));
    EXPECT_EQ(record.RunFile1, 0x4052);
    // Called directly, the save throws, with no dialog.
    EXPECT_THROW(SaveHotKeysInfo(record, m_dir.path() + QStringLiteral("/plain/HotKeys.kvx")), Exception);
}

TEST_F(HotKeysFileTest, defaultsLeaveTheFieldsFromDecreaseFroOn) {
    THotKeysRec record;
    for (int32_t THotKeysRec::*field : THotKeysRec::fields())
        record.*field = 77;
    // Every field starts at 77, so any field still 77 afterwards was left alone: the defaults stop
    // at IncreaseFro and keep DecreaseFro through ClearXYZ2.
    LoadHotKeysDefault(record);
    EXPECT_EQ(record.IncreaseFro1, 0);
    EXPECT_EQ(record.IncreaseFro2, 0);
    EXPECT_EQ(record.DecreaseFro1, 77);
    EXPECT_EQ(record.ClearXYZ2, 77);
    EXPECT_EQ(record.JogANeg1, 34);
}

TEST(HotKeysRecTest, deserializeRefusesAnyOtherSize) {
    EXPECT_FALSE(THotKeysRec::deserialize(QByteArray(207, 0)));
    EXPECT_FALSE(THotKeysRec::deserialize(QByteArray(209, 0)));
    ASSERT_TRUE(THotKeysRec::deserialize(QByteArray(208, 0)));
    QByteArray bytes(208, 0);
    bytes[204] = '\x01';
    bytes[207] = '\x80';
    // Bytes 204–207 are the last field; read little-endian, 01 00 00 80 gives 0x80000001, which
    // shows the field is read as a signed value.
    EXPECT_EQ(THotKeysRec::deserialize(bytes)->ClearXYZ2, static_cast<int32_t>(0x80000001));
}

} // namespace
