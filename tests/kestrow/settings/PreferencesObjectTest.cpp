/*
 * Exercises TPreferencesObject against a real INI file in a fresh temporary folder per test. Most
 * tests write raw INI text, construct the object, then check its fields or read the file back
 * through IniFile. Construction both reads the file and, as the first-run test shows, writes it
 * back. The fixture keeps a point-decimal locale and a scripted-dialogs guard for the whole test,
 * so a test that expects a message box names its text on m_dialogs before the load that shows it.
 * The cases cover defaults, retired keys, locale-tolerant floats, rejected values, window geometry
 * limits, and files that cannot be written or read.
 */
#include "kestrow/gcode/LocaleGuard.h"
#include "kestrow/settings/FileSizeLimit.h"
#include "kestrow/settings/TempRoots.h"

#include "settings/IniFile.h"
#include "settings/PreferencesObject.h"

#include "core/Exceptions.h"
#include "gcode/NumberFormatError.h"
#include "support/ScriptedDialogs.h"

#include <gtest/gtest.h>

#include <memory>

#include <sys/stat.h>

namespace {

class PreferencesObjectTest : public ::testing::Test {
protected:
    ScriptedDialogsGuard m_dialogs;
    LocaleGuard m_locale{LocaleGuard::point()};
    QTemporaryDir m_dir;
    // Both paths sit inside m_dir, so every load and save in a test touches the same two files and
    // nothing outside the temporary folder.
    TPreferencesObject::Files files() const {
        return {m_dir.path() + QStringLiteral("/CPPref.ini"), m_dir.path() + QStringLiteral("/HotKeys.kvx")};
    }
    // TempRoots::writeFile opens the file WriteOnly, which truncates it, so each call replaces the
    // whole file; the loops below rely on that to start every case from its own text.
    void writeIni(const QByteArray &content) const { TempRoots::writeFile(files().preferences, content); }
    IniFile ini() const { return IniFile(files().preferences); }
    // Every call constructs a new object, which reads the files and may write them back, so load()
    // itself changes the disk; tests call it again to see what a restart would read.
    std::unique_ptr<TPreferencesObject> load() const { return std::make_unique<TPreferencesObject>(files()); }

    // A position text as the main window stores it: long enough to count as the current format.
    static QByteArray currentPosition() { return "CurrentPosition=X=1.00000000 Y=2.00000000 Z=3.00000000\n"; }
};

// With no file present, the constructor fills in built-in values; 0x404C is the code
// VirtualKeysTest pairs with Ctrl+L.
TEST_F(PreferencesObjectTest, defaults) {
    auto p = load();
    EXPECT_EQ(p->ColorArc, 32896);
    EXPECT_EQ(p->ColorLine, 128);
    EXPECT_EQ(p->CurrentPosition, QStringLiteral("X=0.0 Y=0.0 Z=0.0"));
    EXPECT_EQ(p->DefaultUnit, UsInches);
    EXPECT_EQ(p->TouchPlateThickness, 0.375);
    EXPECT_EQ(p->CollectionArea, TheImage);
    EXPECT_EQ(p->LatheAlignment, QStringLiteral("Front to Back (along Y)"));
    EXPECT_EQ(p->MainFormWidth, 964);
    EXPECT_EQ(p->MainFormMiddle, 440);
    EXPECT_FALSE(p->useNewFeatures());
    EXPECT_EQ(p->HotKeysInfo.LoadGCode1, 0x404C);
}

TEST_F(PreferencesObjectTest, aFirstRunWritesTheDefaultsAndDropsTheShortPosition) {
    load();
    const IniFile file = ini();
    ASSERT_TRUE(file.existed());
    const struct {
        const char *section, *key, *value;
    } written[] = {
        {"Values", "ColorArc", "32896"},
        {"Values", "ColorLine", "128"},
        {"File", "CurrentFileTap", ""},
        {"Values", "DefaultStepValueIN", "0.1"},
        {"Values", "DefaultStepValueMM", "5"},
        {"Values", "DefaultUnit", "0"},
        {"Values", "GridLineSpacing", "1"},
        {"Values", "MouseMovesOn", "1"},
        {"Values", "PauseCanContinue", "0"},
        {"Values", "SafeHeightUp", "0.125"},
        {"Values", "TouchPlateThickness", "0.375"},
        {"Values", "ScanStepSizeX", "0.0325"},
        {"Values", "ScanVelocity", "100"},
        {"Position", "MainFormHeight", "614"},
        {"Position", "MainFormWidth", "964"},
        {"Position", "MainFormWindowState", "0"},
    };
    // Existence is checked apart from the text because CurrentFileTap is written empty; the
    // fallback "?" also makes a missing key fail the text check.
    for (const auto &w : written) {
        SCOPED_TRACE(w.key);
        EXPECT_TRUE(file.valueExists(QString::fromLatin1(w.section), QString::fromLatin1(w.key)));
        EXPECT_EQ(
            file.readString(QString::fromLatin1(w.section), QString::fromLatin1(w.key), QStringLiteral("?")),
            QString::fromLatin1(w.value));
    }
    // "X=0.0 Y=0.0 Z=0.0" is shorter than a current position text, so it is removed again.
    EXPECT_FALSE(file.valueExists(QStringLiteral("Position"), QStringLiteral("CurrentPosition")));
    // CurrentOffset, whose default is the same short text (see the old-format test), is not left
    // in the file either.
    EXPECT_FALSE(file.valueExists(QStringLiteral("Position"), QStringLiteral("CurrentOffset")));
    // Keys only the dialogs write are not part of the first file.
    EXPECT_FALSE(file.valueExists(QStringLiteral("Values"), QStringLiteral("BorderSize")));
}

TEST_F(PreferencesObjectTest, oldKeysAreReadBeforeTheirSuccessors) {
    // Each case pairs retired keys with their successors: TouchPlateWidth with
    // TouchPlateThickness, LatheRadius with LatheChuckRadius, SpindleRadius with
    // LatheChuckRadius2, LatheChuckDepth with LatheDistanceToCutPoint, SpindleAlignment with
    // LatheAlignment, and ArcColor with ColorArc. In the second case SpindleAlignment=x loses to
    // the successor.
    const struct {
        const char *name;
        QByteArray values;
        double thickness, radius, radius2, distance;
        const char *alignment;
        int arc;
    } cases[] = {
        {"old keys only",
         "TouchPlateWidth=0.25\nLatheRadius=3\nSpindleRadius=0.7\nLatheChuckDepth=5\nSpindleAlignment=Left "
         "to Right (along X)\nArcColor=255\n",
         0.25, 3, 0.7, 5, "Left to Right (along X)", 255},
        {"both: the successor wins",
         "TouchPlateWidth=0.25\nTouchPlateThickness=0.5\nLatheRadius=3\nLatheChuckRadius=4\nSpindleRadius=0."
         "7\n"
         "LatheChuckRadius2=0.8\nLatheChuckDepth=5\nLatheDistanceToCutPoint=6\nSpindleAlignment=x\n"
         "LatheAlignment=Front to Back (along Y)\nArcColor=255\nColorArc=16\n",
         0.5, 4, 0.8, 6, "Front to Back (along Y)", 16},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The current-format position line comes first because an old-format file skips
        // LatheDistanceToCutPoint and keeps 4.25 (see
        // anOldPositionFormatSkipsTheKeysThatGoWithIt), which would hide the value taken from
        // LatheChuckDepth.
        writeIni("[Position]\n" + currentPosition() + "[Values]\n" + c.values);
        auto p = load();
        EXPECT_EQ(p->TouchPlateThickness, c.thickness);
        EXPECT_EQ(p->LatheChuckRadius, c.radius);
        EXPECT_EQ(p->LatheChuckRadius2, c.radius2);
        EXPECT_EQ(p->LatheDistanceToCutPoint, c.distance);
        EXPECT_EQ(p->LatheAlignment, QString::fromLatin1(c.alignment));
        EXPECT_EQ(p->ColorArc, c.arc);
    }
}

TEST_F(PreferencesObjectTest, savePreferencesRemovesRetiredKeysAndKeepsUnknownOnes) {
    writeIni(
        "[Values]\nTouchPlateWidth=0.25\nBitDiameter=3\nMyOwnKey=kept\nLatheMotor=1\n[File]\nImageZeroX=1\n");
    auto p = load();
    EXPECT_EQ(p->TouchPlateThickness, 0.25);
    // BitDiameter and LatheMotor in Values and ImageZeroX in File are retired keys the save
    // deletes; MyOwnKey is unknown to the object, and the save leaves it in place.
    p->SavePreferences();
    const IniFile file = ini();
    for (const char *key : {"TouchPlateWidth", "BitDiameter", "LatheMotor"})
        EXPECT_FALSE(file.valueExists(QStringLiteral("Values"), QString::fromLatin1(key))) << key;
    EXPECT_FALSE(file.valueExists(QStringLiteral("File"), QStringLiteral("ImageZeroX")));
    EXPECT_EQ(file.readString(QStringLiteral("Values"), QStringLiteral("MyOwnKey"), {}),
              QStringLiteral("kept"));
    EXPECT_EQ(file.readString(QStringLiteral("Values"), QStringLiteral("TouchPlateThickness"), {}),
              QStringLiteral("0.25"));
    // Reloading after the old key is gone shows the value now lives under TouchPlateThickness
    // alone.
    EXPECT_EQ(load()->TouchPlateThickness, 0.25);
}

TEST_F(PreferencesObjectTest, floatsReadUnderEitherSeparator) {
    const struct {
        const char *name;
        QLocale locale;
        QByteArray stored;
    } cases[] = {
        {"comma read under point", LocaleGuard::point(), "SafeHeightUp=0,5\n"},
        {"point read under comma", LocaleGuard::comma(), "SafeHeightUp=0.5\n"},
        {"comma read under comma", LocaleGuard::comma(), "SafeHeightUp=0,5\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The guard replaces the fixture's point locale for this loop body; under either setting,
        // reading accepts both a comma and a point as the decimal separator.
        LocaleGuard locale(c.locale);
        writeIni("[Values]\n" + c.stored);
        EXPECT_EQ(load()->SafeHeightUp, 0.5);
    }
}

TEST_F(PreferencesObjectTest, floatsAreWrittenWithTheUsersSeparator) {
    LocaleGuard locale(LocaleGuard::comma());
    auto p = load();
    p->SafeHeightUp = 1234.5;
    p->SavePreferences();
    // The text is 1234,5 with no thousands separator, so the stored value stays one plain number
    // under the comma locale.
    EXPECT_EQ(ini().readString(QStringLiteral("Values"), QStringLiteral("SafeHeightUp"), {}),
              QStringLiteral("1234,5"));
    // getXyzStringOfZero follows the same locale, putting a comma in each coordinate.
    EXPECT_EQ(p->getXyzStringOfZero(), QStringLiteral("X=0,0 Y=0,0 Z=0,0"));
    // And read back by an operator with the other setting.
    LocaleGuard point(LocaleGuard::point());
    // Reading back under the point locale relies on the comma tolerance shown in
    // floatsReadUnderEitherSeparator.
    EXPECT_EQ(load()->SafeHeightUp, 1234.5);
}

TEST_F(PreferencesObjectTest, storedTextThatIsNoNumberKeepsTheDefault) {
    writeIni("[Values]\nSafeHeightUp=1.2.3\nScanVelocity=fast\nDefaultUnit=7\nGridLineSpacing="
             "0\nMouseMovesOn=yes\n"
             "VirtualLimit=x\nCollectionArea=5\n");
    // Each value fails its own check. 1.2.3 and fast are no numbers and 7 is outside the unit
    // values. MouseMovesOn=yes leaves it true, the value a first run writes as 1, and
    // VirtualLimit=x leaves 0.
    auto p = load();
    EXPECT_EQ(p->SafeHeightUp, 0.125);
    EXPECT_EQ(p->ScanVelocity, 100);
    EXPECT_EQ(p->DefaultUnit, UsInches);
    // A zero grid spacing would never finish drawing the grid.
    EXPECT_EQ(p->GridLineSpacing, 1.0);
    EXPECT_TRUE(p->MouseMovesOn);
    EXPECT_EQ(p->VirtualLimit, 0);
    // An out-of-range CollectionArea gives CollectionOff, not the TheImage that the defaults test
    // gets with no file.
    EXPECT_EQ(p->CollectionArea, CollectionOff);
}

TEST_F(PreferencesObjectTest, windowGeometryIsClamped) {
    // Too small a height or width (100, 500, 700 here) is raised to 614 or 964, and a left edge
    // below 1 becomes 1. The middle must leave at least 224 beside it: 1000 − 776 = 224 keeps
    // both, while 1000 − 777 = 223 resets width and middle to 964 and 440 together. A middle of
    // 100 becomes 440, and state 1 becomes 0 while 2 is kept.
    const struct {
        const char *name;
        int height, left, width, middle, state;
        int expHeight, expLeft, expWidth, expMiddle, expState;
    } cases[] = {
        {"kept", 700, 20, 1200, 500, 2, 700, 20, 1200, 500, 2},
        {"too small", 100, -5, 500, 100, 0, 614, 1, 964, 440, 0},
        // Raised to 964, which leaves 364 beside the middle: room enough, the middle stays.
        {"width 700 with middle 600", 614, 1, 700, 600, 0, 614, 1, 964, 600, 0},
        {"middle leaves no room for the side panes", 614, 1, 1000, 777, 0, 614, 1, 964, 440, 0},
        {"just enough room", 614, 1, 1000, 776, 0, 614, 1, 1000, 776, 0},
        {"minimised starts normal", 614, 1, 964, 440, 1, 614, 1, 964, 440, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        writeIni(QStringLiteral(
                     "[Position]\nMainFormHeight=%1\nMainFormLeft=%2\nMainFormWidth=%3\nMainFormMiddle=%4\n"
                     "MainFormWindowState=%5\nMainFormTop=-3\n")
                     .arg(c.height)
                     .arg(c.left)
                     .arg(c.width)
                     .arg(c.middle)
                     .arg(c.state)
                     .toUtf8());
        auto p = load();
        EXPECT_EQ(p->MainFormHeight, c.expHeight);
        EXPECT_EQ(p->MainFormLeft, c.expLeft);
        EXPECT_EQ(p->MainFormWidth, c.expWidth);
        EXPECT_EQ(p->MainFormMiddle, c.expMiddle);
        EXPECT_EQ(p->MainFormWindowState, c.expState);
        // MainFormTop=-3 is kept in every case; only the left edge is raised to 1.
        EXPECT_EQ(p->MainFormTop, -3);
    }
}

TEST_F(PreferencesObjectTest, saveSettingsStoresTheStateThatSurvivesARestart) {
    writeIni("[Position]\nMainFormPanel3=5\nMainFormWindowState=2\n[File]\nImageZeroY=1\n");
    auto p = load();
    p->CurrentFileTap = QStringLiteral("/jobs/sign.tap");
    p->CurrentPosition = QStringLiteral("X=1.00000000 Y=2.00000000 Z=3.00000000");
    p->VirtualCounter = 3;
    // The checks below read the first argument back as MainFormTop, the fourth as MainFormWidth
    // and the fifth as MainFormMiddle; the last, 1, is the minimised state that
    // windowGeometryIsClamped turns into 0.
    p->SaveSettings(10, 20, 700, 1300, 600, 1);
    IniFile file = ini();
    EXPECT_EQ(file.readString(QStringLiteral("File"), QStringLiteral("CurrentFileTap"), {}),
              QStringLiteral("/jobs/sign.tap"));
    EXPECT_EQ(file.readInteger(QStringLiteral("Values"), QStringLiteral("VirtualCounter"), 0), 3);
    EXPECT_EQ(file.readInteger(QStringLiteral("Position"), QStringLiteral("MainFormTop"), 0), 10);
    EXPECT_EQ(file.readInteger(QStringLiteral("Position"), QStringLiteral("MainFormWidth"), 0), 1300);
    EXPECT_EQ(file.readInteger(QStringLiteral("Position"), QStringLiteral("MainFormMiddle"), 0), 600);
    // A minimised window does not overwrite the stored state.
    EXPECT_EQ(file.readInteger(QStringLiteral("Position"), QStringLiteral("MainFormWindowState"), 0), 2);
    // SaveSettings also deletes retired keys, here MainFormPanel3 from Position and ImageZeroY
    // from File.
    EXPECT_FALSE(file.valueExists(QStringLiteral("Position"), QStringLiteral("MainFormPanel3")));
    EXPECT_FALSE(file.valueExists(QStringLiteral("File"), QStringLiteral("ImageZeroY")));

    auto again = load();
    // The position text survives the restart because it has the current format's length; the short
    // default does not (see the first-run test).
    EXPECT_EQ(again->CurrentPosition, QStringLiteral("X=1.00000000 Y=2.00000000 Z=3.00000000"));
    EXPECT_EQ(again->MainFormWidth, 1300);
    EXPECT_EQ(again->MainFormWindowState, 2);

    // With the object's own geometry cramped, width and middle are not written.
    again->MainFormWidth = 964;
    again->MainFormMiddle = 900;
    again->SaveSettings(10, 20, 700, 2000, 1500, 0);
    // The file still has the 1300 from the first save. The object's own 964 − 900 = 64 is below
    // the 224 needed, so the 2000 and 1500 passed in are not written, although they would leave
    // 500.
    EXPECT_EQ(ini().readInteger(QStringLiteral("Position"), QStringLiteral("MainFormWidth"), 0), 1300);
}

TEST_F(PreferencesObjectTest, anOldPositionFormatSkipsTheKeysThatGoWithIt) {
    writeIni("[Position]\nCurrentPosition=X=1.0 Y=2.0 Z=3.0\nCurrentOffset=X=9.00000000 Y=9.00000000 "
             "Z=9.00000000\n"
             "[Values]\nLatheDistanceToCutPoint=7\nLatheCutDepthOffset=1\nVirtualCutDepthOffset="
             "2\nImageZeroX=3\n");
    // The short CurrentPosition marks the file as old: the long CurrentOffset is ignored too,
    // LatheDistanceToCutPoint keeps its 4.25 default instead of 7, and LatheCutDepthOffset stays
    // 0.
    auto p = load();
    EXPECT_EQ(p->CurrentPosition, QStringLiteral("X=0.0 Y=0.0 Z=0.0"));
    EXPECT_EQ(p->CurrentOffset, QStringLiteral("X=0.0 Y=0.0 Z=0.0"));
    EXPECT_EQ(p->LatheDistanceToCutPoint, 4.25);
    EXPECT_EQ(p->LatheCutDepthOffset, 0);
    // The load alone, with no save call, has deleted CurrentOffset, LatheCutDepthOffset and
    // ImageZeroX from the file.
    IniFile file = ini();
    EXPECT_FALSE(file.valueExists(QStringLiteral("Position"), QStringLiteral("CurrentOffset")));
    EXPECT_FALSE(file.valueExists(QStringLiteral("Values"), QStringLiteral("LatheCutDepthOffset")));
    EXPECT_FALSE(file.valueExists(QStringLiteral("Values"), QStringLiteral("ImageZeroX")));
    // Not removed by the format test: it stays until SavePreferences writes the value held.
    EXPECT_EQ(file.readString(QStringLiteral("Values"), QStringLiteral("LatheDistanceToCutPoint"), {}),
              QStringLiteral("7"));
    // Saving writes the 4.25 held in memory over the 7 still in the file.
    p->SavePreferences();
    EXPECT_EQ(ini().readString(QStringLiteral("Values"), QStringLiteral("LatheDistanceToCutPoint"), {}),
              QStringLiteral("4.25"));
}

TEST_F(PreferencesObjectTest, aCurrentPositionFormatReadsTheKeysThatGoWithIt) {
    writeIni("[Position]\n" + currentPosition() +
             "AAxisFrontEnd=X=0.00000000 Y=1.00000000 "
             "Z=2.00000000\n[Values]\nLatheDistanceToCutPoint=7\nImageZeroX=3\n");
    // Because the position line is long enough, the keys the old format skipped are read:
    // AAxisFrontEnd, LatheDistanceToCutPoint 7 and ImageZeroX 3 come through.
    auto p = load();
    EXPECT_EQ(p->CurrentPosition, QStringLiteral("X=1.00000000 Y=2.00000000 Z=3.00000000"));
    EXPECT_EQ(p->AAxisFrontEnd, QStringLiteral("X=0.00000000 Y=1.00000000 Z=2.00000000"));
    EXPECT_EQ(p->LatheDistanceToCutPoint, 7);
    EXPECT_EQ(p->ImageZeroX, 3);
}

TEST_F(PreferencesObjectTest, mountAndRouterPositions) {
    // One object serves every case; each case sets the three text fields and calls the getters
    // with no reload in between.
    auto p = load();
    const struct {
        const char *router, *side, *alignment;
        TMountPosition mount;
        TRouterPosition position;
    } cases[] = {
        {"Horizontal (Sideways)", "Left", "Front to Back (along Y)", MountedSidewaysLatheOnLeft,
         MountedSideways},
        {"Horizontal (Sideways)", "Right", "Left to Right (along X)", MountedSidewaysLatheOnRight,
         MountedSideways},
        {"Horizontal (Sideways)", "right", "Left to Right (along X)", UnMounted, MountedSideways},
        {"Vertical (Top-Down)", "Left", "Left to Right (along X)", MountedUprightLatheOnDeckAlongX,
         MountedUpright},
        {"Vertical (Top-Down)", "Left", "Front to Back (along Y)", MountedUprightLatheOnDeckAlongY,
         MountedUpright},
        {"Vertical (Top-Down)", "Left", "Diagonal", UnMounted, MountedUpright},
        {"Upside down", "Left", "Front to Back (along Y)", UnMounted, NoRouter},
    };
    // Texts match exactly, so lowercase right gives UnMounted, as does a Diagonal alignment, and
    // an unknown router text gives NoRouter. Here sideways mounts follow LatheSide and upright
    // mounts follow the axis named in LatheAlignment.
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.router) + " / " + c.side + " / " + c.alignment);
        p->RouterMountPosition = QString::fromLatin1(c.router);
        p->LatheSide = QString::fromLatin1(c.side);
        p->LatheAlignment = QString::fromLatin1(c.alignment);
        EXPECT_EQ(p->getMountPosition(), c.mount);
        EXPECT_EQ(p->getRouterPosition(), c.position);
    }
}

// NextVersion alone is not enough; useNewFeatures turns true only once CorvaneOnly=1 is also in
// the Test section.
TEST_F(PreferencesObjectTest, newFeaturesNeedBothTestSwitches) {
    writeIni("[Test]\nNextVersion=1\n");
    EXPECT_FALSE(load()->useNewFeatures());
    writeIni("[Test]\nNextVersion=1\nCorvaneOnly=1\n");
    EXPECT_TRUE(load()->useNewFeatures());
}

TEST_F(PreferencesObjectTest, strToHexAndGetReal) {
    // 008080 is 0x8080, 32896, the ColorArc default. A leading $ and lowercase digits are
    // accepted, while non-hex or empty text throws NumberFormatError.
    EXPECT_EQ(TPreferencesObject::strToHex(QStringLiteral("008080")), 32896);
    EXPECT_EQ(TPreferencesObject::strToHex(QStringLiteral("$FF")), 255);
    EXPECT_EQ(TPreferencesObject::strToHex(QStringLiteral("ffffff")), 0xFFFFFF);
    EXPECT_THROW(TPreferencesObject::strToHex(QStringLiteral("GG")), NumberFormatError);
    EXPECT_THROW(TPreferencesObject::strToHex(QString()), NumberFormatError);
    // getReal joins the whole part and the fraction text with a point and keeps the fraction's
    // leading zero: 12 and 05 give 12.05.
    EXPECT_EQ(TPreferencesObject::getReal(12, QStringLiteral("05")), QStringLiteral("12.05"));
}

TEST_F(PreferencesObjectTest, aFolderThatCannotBeWrittenKeepsDefaultsAndReportsSaves) {
    // The preferences file's folder is a plain file: nothing can be written there.
    TempRoots::writeFile(m_dir.path() + QStringLiteral("/blocked"), "x");
    const TPreferencesObject::Files blocked{m_dir.path() + QStringLiteral("/blocked/CPPref.ini"),
                                            m_dir.path() + QStringLiteral("/blocked/HotKeys.kvx")};
    // The hot-key file is saved while the object is built, so its failure dialog must be expected
    // before construction.
    m_dialogs->expect(QStringLiteral("Could not save HotKeys File. "));
    TPreferencesObject p(blocked);
    EXPECT_EQ(p.SafeHeightUp, 0.125);
    // 39 is the Right arrow's code in VirtualKeysTest; the hot keys keep their built-in values.
    EXPECT_EQ(p.HotKeysInfo.JogXPos1, 39);
    // Unlike the hot-key save during construction, the explicit saves report failure by throwing.
    EXPECT_THROW(p.SavePreferences(), Exception);
    EXPECT_THROW(p.SaveSettings(1, 1, 614, 964, 440, 0), Exception);
}

// Regression: a full disk at close turned the preferences into an empty file, silently.
TEST_F(PreferencesObjectTest, aFailedSaveThrowsAClearErrorAndLeavesTheFileWhole) {
    auto p = load();
    const QByteArray before = TempRoots::readFile(files().preferences);
    // readFile returns empty for a missing file as well as an empty one, so the comparison at the
    // end needs a first-run file with content.
    ASSERT_FALSE(before.isEmpty());
    // A path of over 3000 characters makes the saved text far larger than the 256 that
    // FileSizeLimit is given below.
    p->CurrentFileTap = QStringLiteral("/jobs/") + QString(3000, u'j') + QStringLiteral(".tap");
    try {
        // The limit lives only in this scope, so it is lifted before the catch runs and before the
        // file is read back.
        FileSizeLimit fullDisk(256);
        p->SaveSettings(1, 1, 614, 964, 440, 0);
        ADD_FAILURE() << "the save counted as done";
    } catch (const Exception &e) {
        EXPECT_TRUE(e.message().contains(files().preferences)) << e.what();
    }
    // Byte-for-byte equality with the first-run file shows the failed save left the old file
    // whole.
    EXPECT_EQ(TempRoots::readFile(files().preferences), before);
}

TEST_F(PreferencesObjectTest, aFileUnreadableAtStartIsToldOnceAndNotOverwrittenAtClose) {
    // A named pipe at the preferences path is no regular file, which the load reports as
    // unreadable; mkfifo returns 0 on success.
    ASSERT_EQ(::mkfifo(QFile::encodeName(files().preferences).constData(), 0600), 0);
    m_dialogs->expect(QStringLiteral("Could not read the preferences file ") + files().preferences);
    auto p = load();
    EXPECT_TRUE(p->isFileUnreadable());
    EXPECT_EQ(p->SafeHeightUp, 0.125);
    // The close-time save neither throws nor writes: the pipe is still there afterwards, not
    // replaced by a regular file.
    p->SaveSettings(1, 1, 614, 964, 440, 0);
    EXPECT_FALSE(QFileInfo(files().preferences).isFile()) << "the close left it alone";
    // The operator's own save from the preferences dialog is refused with a clear message.
    try {
        p->SavePreferences();
        ADD_FAILURE() << "saved over a file that could not be read";
    } catch (const Exception &e) {
        EXPECT_TRUE(e.message().contains(files().preferences)) << e.what();
    }
}

} // namespace
