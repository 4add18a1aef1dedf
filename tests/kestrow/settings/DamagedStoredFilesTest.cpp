// What the program makes of damaged stored files at start: each damage starts the program with
// the defaults or with what the file held, says so at most once, and never destroys what the
// operator could still recover.

#include "kestrow/gcode/LocaleGuard.h"
#include "kestrow/settings/FileSizeLimit.h"
#include "kestrow/settings/TempRoots.h"

#include "settings/IniFile.h"
#include "settings/PreferencesObject.h"

#include "core/Exceptions.h"
#include "support/ScriptedDialogs.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>

namespace {

// Fixture with scripted dialogs, a locale guard built from LocaleGuard::point() for the test's
// duration, a temporary folder, and the paths of the preferences and hot keys files inside it.
class DamagedStoredFilesTest : public ::testing::Test {
protected:
    ScriptedDialogsGuard m_dialogs;
    LocaleGuard m_locale{LocaleGuard::point()};
    QTemporaryDir m_dir;
    TPreferencesObject::Files files() const {
        return {m_dir.filePath(QStringLiteral("CPPref.ini")), m_dir.filePath(QStringLiteral("HotKeys.kvx"))};
    }
    // A serialized hot keys record with JogXPos1 set to 'D' instead of the default 39, so a record
    // read from disk can be told from the defaults.
    static QByteArray validHotKeys() {
        THotKeysRec keys;
        keys.JogXPos1 = 'D';
        return keys.serialize();
    }
};

// Each row damages one stored file, expects at most one notice, opens and closes the preferences,
// then checks both the loaded values and what is left on disk.
TEST_F(DamagedStoredFilesTest, eachDamageStartsWithDefaultsOrTheKeptFileAndOneNotice) {
    // Junk that mixes NUL bytes and bytes that are not valid UTF-8 with fragments of ini syntax,
    // padded with 300 more bytes.
    const QByteArray junk = QByteArray("\x00\xff\xfe[Values\n=\n\xc3(", 12) + QByteArray(300, '\x01');
    const struct Case {
        const char *name;
        std::function<void(const TPreferencesObject::Files &)> damage;
        QString notice; // empty: none is due
        std::function<void(const TPreferencesObject &, const TPreferencesObject::Files &)> check;
    } cases[] = {
        {"preferences file is a folder", [](const auto &f) { QDir().mkpath(f.preferences); },
         QStringLiteral("Could not read the preferences file"),
         [](const auto &p, const auto &f) {
             EXPECT_TRUE(p.isFileUnreadable());
             EXPECT_TRUE(QFileInfo(f.preferences).isDir());
         }},
        {"preferences file is a pipe",
         [](const auto &f) { ::mkfifo(QFile::encodeName(f.preferences).constData(), 0600); },
         QStringLiteral("Could not read the preferences file"),
         [](const auto &p, const auto &f) {
             EXPECT_TRUE(p.isFileUnreadable());
             EXPECT_FALSE(QFileInfo(f.preferences).isFile()) << "not replaced at close";
         }},
        {"preferences file is far too large",
         [](const auto &f) {
             QByteArray huge = "[Values]\nSafeHeightUp=0.5\n";
             // The file is just over the reader's size limit, so it is refused as too large: the
             // defaults apply and the file stays on disk as it was.
             huge.resize(IniFile::MaxFileSize + 10, ';');
             TempRoots::writeFile(f.preferences, huge);
         },
         QStringLiteral("is larger than"),
         [](const auto &p, const auto &f) {
             EXPECT_EQ(p.SafeHeightUp, 0.125) << "defaults";
             EXPECT_EQ(QFileInfo(f.preferences).size(), IniFile::MaxFileSize + 10) << "left as it was";
         }},
        {"preferences file is binary junk", [&](const auto &f) { TempRoots::writeFile(f.preferences, junk); },
         QString(),
         [&](const auto &p, const auto &f) {
             EXPECT_EQ(p.SafeHeightUp, 0.125);
             // Binary junk brings no notice. Nothing in it is understood, the defaults apply, and
             // at close the missing keys are added after the original bytes.
             EXPECT_TRUE(TempRoots::readFile(f.preferences).startsWith(junk))
                 << "kept; the missing keys joined";
         }},
        {"hot keys file is truncated",
         [](const auto &f) { TempRoots::writeFile(f.hotKeys, validHotKeys().left(100)); },
         QStringLiteral("was kept as"),
         [](const auto &p, const auto &f) {
             // A 100-byte hot keys file is too short. It is copied aside with a .bad suffix, and a
             // full-size record takes its place.
             EXPECT_EQ(p.HotKeysInfo.JogXPos1, 39) << "defaults";
             EXPECT_EQ(TempRoots::readFile(f.hotKeys + QStringLiteral(".bad")), validHotKeys().left(100));
             EXPECT_EQ(TempRoots::readFile(f.hotKeys).size(), THotKeysRec::Size);
         }},
        {"hot keys file is a folder",
         [](const auto &f) {
             QFile::remove(f.hotKeys);
             QDir().mkpath(f.hotKeys);
         },
         QStringLiteral("Could not read the HotKeys File"),
         [](const auto &p, const auto &f) {
             EXPECT_EQ(p.HotKeysInfo.JogXPos1, 39) << "defaults";
             EXPECT_TRUE(QFileInfo(f.hotKeys).isDir());
         }},
        {"hot keys file is a pipe",
         [](const auto &f) {
             QFile::remove(f.hotKeys);
             ::mkfifo(QFile::encodeName(f.hotKeys).constData(), 0600);
         },
         QStringLiteral("Could not read the HotKeys File"),
         [](const auto &p, const auto &f) {
             EXPECT_EQ(p.HotKeysInfo.RunFile1, 0x4052) << "defaults";
             EXPECT_FALSE(QFileInfo(f.hotKeys).isFile());
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each row starts from an empty folder holding a valid hot keys file, so only that row's
        // damage is present.
        QDir(m_dir.path()).removeRecursively();
        QDir().mkpath(m_dir.path());
        TempRoots::writeFile(files().hotKeys, validHotKeys());
        c.damage(files());
        // The notice is queued before the preferences are opened and closed, because either step
        // may show it.
        if (!c.notice.isEmpty())
            m_dialogs->expect(c.notice);
        {
            TPreferencesObject preferences(files());
            // The close: nothing here may add a second notice or destroy the damaged file.
            try {
                // A thrown Exception is recorded as a failure, so the remaining rows still run.
                preferences.SaveSettings(1, 1, 614, 964, 440, 0);
            } catch (const Exception &e) {
                ADD_FAILURE() << e.what();
            }
            c.check(preferences, files());
        }
        // Every queued notice must have been shown, so a due notice that never appeared fails the
        // row.
        EXPECT_EQ(m_dialogs->pending(), 0);
    }
}

} // namespace
