// The preferences dialog's rules without the window: the limits of the checked boxes, the unit
// switch, the hot key rows and their shared-key warning, the saved readings, and the save with
// its defaults for empty boxes, its ignored values and its failures.

#include "kestrow/gcode/LocaleGuard.h"

#include "settings/HotKeysFile.h"
#include "settings/IniFile.h"
#include "settings/PreferencesEditor.h"
#include "settings/PreferencesObject.h"
#include "settings/VirtualKeys.h"
#include "support/ScriptedDialogs.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using Box = PreferencesEditor::LimitedBox;

// Warning texts shared by several limit cases below.
constexpr char TooLargeSafeHeight[] = "SafeHeight is too large";
constexpr char TooSmallSafeHeight[] = "SafeHeight is too small";

struct LimitCase {
    Box box;
    const char *text;
    TUnitSize unit;
    // The test checks that the warning contains this text, so it can be any part of the warning.
    const char *warning; // part of the warning; nullptr: accepted
};

class LimitTest : public ::testing::TestWithParam<LimitCase> {};

// Each case gives one box, its text and the dialog's unit, then checks only whether a warning
// comes and what it says; the point locale is set so that '.' is the decimal separator.
TEST_P(LimitTest, ValuesOutsideTheirLimitsAreWarnedAbout) {
    const LimitCase &c = GetParam();
    LocaleGuard locale(LocaleGuard::point());
    const auto warning = PreferencesEditor::limitWarning(c.box, QString::fromLatin1(c.text), c.unit);
    if (c.warning == nullptr) {
        EXPECT_FALSE(warning.has_value()) << c.text << ": " << warning.value_or(QString()).toStdString();
    } else {
        ASSERT_TRUE(warning.has_value()) << c.text;
        EXPECT_TRUE(warning->contains(QString::fromLatin1(c.warning))) << warning->toStdString();
        EXPECT_TRUE(warning->startsWith(QStringLiteral("/!\\ Warning "))) << warning->toStdString();
    }
}

// Most box limits come as a pair, the last accepted value and the first rejected one, in inches
// and in millimetres; "27,5" shows that a comma is read as a decimal point even under the point
// locale, and an empty box is too small for SafeHeightUp but accepted for VirtualCutDepthOffset.
INSTANTIATE_TEST_SUITE_P(
    Boxes, LimitTest,
    ::testing::Values(
        LimitCase{Box::SafeHeightUp, "1.06", UsInches, nullptr},
        LimitCase{Box::SafeHeightUp, "1.07", UsInches, TooLargeSafeHeight},
        LimitCase{Box::SafeHeightUp, "0.125", UsInches, nullptr},
        LimitCase{Box::SafeHeightUp, "0.124", UsInches, TooSmallSafeHeight},
        LimitCase{Box::SafeHeightUp, "", UsInches, TooSmallSafeHeight},
        LimitCase{Box::SafeHeightUp, "27", EuMillimeter, nullptr},
        LimitCase{Box::SafeHeightUp, "27.5", EuMillimeter, TooLargeSafeHeight},
        LimitCase{Box::SafeHeightAAxis, "27,5", EuMillimeter, TooLargeSafeHeight},
        LimitCase{Box::SafeHeightAAxis, "2.9", EuMillimeter, TooSmallSafeHeight},
        LimitCase{Box::TouchPlateThickness, "0.4", UsInches, nullptr},
        LimitCase{Box::TouchPlateThickness, "0.41", UsInches, "TouchPlate Thickness is too large"},
        LimitCase{Box::TouchPlateThickness, "6.3", EuMillimeter, "TouchPlate Thickness is too small"},
        LimitCase{Box::GridLineSpacing, "0.03937", UsInches, nullptr},
        LimitCase{Box::GridLineSpacing, "0.039", UsInches, "Grid Line spacing is too small"},
        LimitCase{Box::GridLineSpacing, "101.7", EuMillimeter, "Grid Line spacing is too large"},
        LimitCase{Box::LatheCutDepthOffset, "-0.25", UsInches, nullptr},
        LimitCase{Box::LatheCutDepthOffset, "-0.26", UsInches, "Offset is too deep"},
        LimitCase{Box::VirtualCutDepthOffset, "6.36", EuMillimeter, "Offset is too far away"},
        LimitCase{Box::VirtualCutDepthOffset, "", UsInches, nullptr},
        LimitCase{Box::ProbeMaxTravel, "0.5", UsInches, nullptr},
        LimitCase{Box::ProbeMaxTravel, "0.49", UsInches, "Probe Max Travel is too small"},
        LimitCase{Box::ProbeMaxTravel, "304.8", EuMillimeter, nullptr},
        LimitCase{Box::ProbeMaxTravel, "305", EuMillimeter, "Probe Max Travel is too large"},
        // No number: left for the save to name.
        LimitCase{Box::SafeHeightUp, "-", UsInches, nullptr}));

// Gives each test a fresh preference object and editor over files in its own temporary folder,
// with hooks that count or record each callback from the editor.
class PreferencesEditorTest : public ::testing::Test {
protected:
    TPreferencesObject::Files files() const {
        return {m_dir.filePath(QStringLiteral("CPPref.ini")), m_dir.filePath(QStringLiteral("HotKeys.kvx"))};
    }
    // The hooks capture this, so their counters and the mesh are read when the editor calls them,
    // not when the hooks are built.
    PreferencesEditor::Hooks hooks() {
        PreferencesEditor::Hooks h;
        h.promptToLoadFile = [this] { ++reloads; };
        h.showJogSteps = [this](double linear, double a) {
            jogStep = linear;
            aStep = a;
        };
        h.updateBorders = [this] { ++borderUpdates; };
        h.currentMesh = [this] { return mesh; };
        h.virtualOff = [this] { ++virtualOffs; };
        h.readingsFile = m_dir.filePath(QStringLiteral("vtc.kvx"));
        return h;
    }
    QString readIni(const QString &key) const {
        return IniFile(files().preferences)
            .readString(QStringLiteral("Values"), key, QStringLiteral("<none>"));
    }

    ScriptedDialogsGuard dialogs;
    LocaleGuard locale{LocaleGuard::point()};
    // Members are built in the order they are declared: the folder must exist before prefs, which
    // takes paths under it, and prefs before the editor, which takes it.
    QTemporaryDir m_dir;
    TPreferencesObject prefs{files()};
    PreferencesEditor editor{prefs, hooks()};
    int reloads = 0;
    int borderUpdates = 0;
    int virtualOffs = 0;
    double jogStep = -1;
    double aStep = -1;
    std::array<TAxes, 5> mesh{};
};

TEST_F(PreferencesEditorTest, TheUnitSwitchConvertsTheLengthsAndLeavesTheStepsAlone) {
    PreferencesEntries e = editor.load();
    e.touchPlateThickness = QStringLiteral("0.375");
    e.latheChuckRadius2 = QString();
    e.stepInches = QStringLiteral("0.1");
    e.stepMillimetres = QStringLiteral("5");
    e.stepAAxis = QStringLiteral("15");
    e.latheSide = QStringLiteral("not a number");
    // Lengths are multiplied by 25.4: 0.375 in gives 9.525 mm and 4.25 in gives 107.95 mm; the jog
    // step boxes keep their values in both directions.
    PreferencesEditor::convertLengths(e, UsInches, EuMillimeter);
    EXPECT_EQ(e.touchPlateThickness, QStringLiteral("9.525"));
    EXPECT_EQ(e.safeHeightUp, QStringLiteral("3.175"));
    EXPECT_EQ(e.gridLineSpacing, QStringLiteral("25.4"));
    EXPECT_EQ(e.borderSize, QStringLiteral("19.05"));
    EXPECT_EQ(e.probeMaxTravel, QStringLiteral("101.6"));
    EXPECT_EQ(e.latheDistanceToCutPoint, QStringLiteral("107.95"));
    EXPECT_TRUE(e.latheChuckRadius2.isEmpty()) << "an empty box still means the default";
    EXPECT_EQ(e.stepInches, QStringLiteral("0.1"));
    EXPECT_EQ(e.stepMillimetres, QStringLiteral("5"));
    EXPECT_EQ(e.stepAAxis, QStringLiteral("15"));
    PreferencesEditor::convertLengths(e, EuMillimeter, UsInches);
    EXPECT_EQ(e.touchPlateThickness, QStringLiteral("0.375"));
    // Converted back, the text is 4 rather than 4.000.
    EXPECT_EQ(e.probeMaxTravel, QStringLiteral("4"));
}

TEST_F(PreferencesEditorTest, EmptyBoxesSaveTheirDefaultsInTheDialogsUnit) {
    struct Case {
        TUnitSize unit;
        double rearChuck, frontChuck, distance, stepA;
    };
    // The lathe defaults are 1.5, 0.6 and 4.25 in, or their millimetre values (1.5 × 25.4 = 38.1),
    // in whichever unit the dialog has; the A axis step is 15 in both.
    for (const Case c : {Case{UsInches, 1.5, 0.6, 4.25, 15}, Case{EuMillimeter, 38.1, 15.24, 107.95, 15}}) {
        PreferencesEntries e = editor.load();
        e.unit = c.unit;
        e.latheChuckRadius2.clear();
        // A box holding only spaces counts as empty.
        e.latheChuckRadius = QStringLiteral("  ");
        e.latheDistanceToCutPoint.clear();
        e.stepAAxis.clear();
        e.stepInches.clear();
        e.stepMillimetres.clear();
        e.borderSize.clear();
        dialogs->expect(QStringLiteral("Changes were saved successfully"), DialogButton::Ok,
                        QStringLiteral("Congrats - Changes Saved!"));
        reloads = 0;
        ASSERT_TRUE(editor.save(e));
        EXPECT_DOUBLE_EQ(prefs.LatheChuckRadius2, c.rearChuck) << "although a new object starts with 0.6";
        EXPECT_DOUBLE_EQ(prefs.LatheChuckRadius, c.frontChuck);
        EXPECT_DOUBLE_EQ(prefs.LatheDistanceToCutPoint, c.distance);
        EXPECT_DOUBLE_EQ(prefs.DefaultStepValueAAxis, c.stepA);
        EXPECT_DOUBLE_EQ(prefs.DefaultStepValueIN, 0.1);
        EXPECT_DOUBLE_EQ(prefs.DefaultStepValueMM, 5);
        // An empty border box saves 0, not a default.
        EXPECT_DOUBLE_EQ(prefs.BorderSize, 0);
        EXPECT_EQ(prefs.DefaultUnit, c.unit);
        EXPECT_GE(reloads, 1) << "an empty lathe box asks for the job to be loaded again";
        EXPECT_EQ(readIni(QStringLiteral("LatheChuckRadius2")).toDouble(), c.rearChuck);
        // borderUpdates is not reset between the two passes, so one border update per save gives 1
        // and then 2.
        EXPECT_EQ(borderUpdates, c.unit == UsInches ? 1 : 2);
    }
}

TEST_F(PreferencesEditorTest, TheSaveWritesEveryEntryAndTellsTheJogPanel) {
    prefs.SafeHeightUp = 0.5;
    PreferencesEntries e = editor.load();
    e.colorArc = 0x0000FF;
    e.colorLine = 0xFF0000;
    e.safeHeightUp = QStringLiteral("0.75");
    // The comma is read as a decimal point here too, so 0,25 saves as 0.25.
    e.touchPlateThickness = QStringLiteral("0,25");
    e.probeMaxTravel = QStringLiteral("2");
    e.stepInches = QStringLiteral("0.05");
    e.pauseCanContinue = true;
    e.mouseMovesOn = false;
    e.virtualPrompt = false;
    e.aAxisMirrorImage = true;
    e.collectionArea = TheMaterial;
    e.virtualLimit = 7;
    dialogs->expect(QStringLiteral("Changes were saved successfully"));
    ASSERT_TRUE(editor.save(e));
    EXPECT_EQ(prefs.ColorArc, 0x0000FF);
    EXPECT_EQ(prefs.ColorLine, 0xFF0000);
    EXPECT_DOUBLE_EQ(prefs.SafeHeightUp, 0.75);
    EXPECT_DOUBLE_EQ(prefs.TouchPlateThickness, 0.25);
    EXPECT_DOUBLE_EQ(prefs.ProbeMaxTravel, 2);
    EXPECT_TRUE(prefs.PauseCanContinue);
    EXPECT_FALSE(prefs.MouseMovesOn);
    EXPECT_EQ(prefs.CollectionArea, TheMaterial);
    EXPECT_EQ(prefs.VirtualLimit, 7);
    EXPECT_EQ(reloads, 1) << "collecting at the material edge changes the virtual working file";
    // The unit is inches, so the jog panel gets the inch step; the A step is the stored 15 because
    // the box was not changed.
    EXPECT_DOUBLE_EQ(jogStep, 0.05);
    EXPECT_DOUBLE_EQ(aStep, 15);

    // What the dialog reported saved is on disk, also what is otherwise kept only at close.
    TPreferencesObject reread(files());
    EXPECT_EQ(reread.ColorArc, 0x0000FF);
    EXPECT_DOUBLE_EQ(reread.SafeHeightUp, 0.75);
    EXPECT_DOUBLE_EQ(reread.ProbeMaxTravel, 2);
    EXPECT_FALSE(reread.VirtualPrompt);
    EXPECT_TRUE(reread.AAxisMirrorImage);
    EXPECT_EQ(reread.CollectionArea, TheMaterial);

    // Nothing changed: no reload asked.
    reloads = 0;
    dialogs->expect(QStringLiteral("Changes were saved successfully"));
    // load() gives back what was just saved, so nothing differs and no reload is asked for.
    ASSERT_TRUE(editor.save(editor.load()));
    EXPECT_EQ(reloads, 0);
}

TEST_F(PreferencesEditorTest, AValueOutsideItsLimitsKeepsTheStoredOneConvertedToTheNewUnit) {
    prefs.SafeHeightUp = 0.5;
    prefs.TouchPlateThickness = 0.25;
    prefs.VirtualCutDepthOffset = -0.1;
    PreferencesEntries e = editor.load();
    PreferencesEditor::convertLengths(e, UsInches, EuMillimeter);
    e.unit = EuMillimeter;
    dialogs->expect(QStringLiteral("SafeHeight is too large"));
    // A rejected box shows its warning and is marked ignored, so the save keeps the stored value
    // for it.
    EXPECT_FALSE(editor.checkBox(Box::SafeHeightUp, QStringLiteral("27.5"), EuMillimeter));
    EXPECT_TRUE(editor.isIgnored(Box::SafeHeightUp));
    e.safeHeightUp = QStringLiteral("27.5");
    // Typed and confirmed without leaving the box: never checked, still not saved.
    e.touchPlateThickness = QStringLiteral("11");
    e.virtualCutDepthOffset = QStringLiteral("-7");
    dialogs->expect(QStringLiteral("Changes were saved successfully"));
    // None of the three out-of-limit values is saved: the save checks the limits itself, so 11 mm
    // and -7 mm are dropped as well, even though checkBox never saw them.
    ASSERT_TRUE(editor.save(e));
    // The kept values are the stored inch values converted to the new unit: 0.5 × 25.4 = 12.7,
    // 0.25 × 25.4 = 6.35 and -0.1 × 25.4 = -2.54.
    EXPECT_DOUBLE_EQ(prefs.SafeHeightUp, 12.7);
    EXPECT_DOUBLE_EQ(prefs.TouchPlateThickness, 6.35);
    EXPECT_DOUBLE_EQ(prefs.VirtualCutDepthOffset, -2.54);
    EXPECT_EQ(prefs.DefaultUnit, EuMillimeter);

    // A value put right clears the mark.
    EXPECT_TRUE(editor.checkBox(Box::SafeHeightUp, QStringLiteral("27"), EuMillimeter));
    EXPECT_FALSE(editor.isIgnored(Box::SafeHeightUp));
}

TEST_F(PreferencesEditorTest, AFailedSaveChangesNothingAndSaysWhy) {
    const TPreferencesObject before = prefs;
    PreferencesEntries e = editor.load();
    e.safeHeightUp = QStringLiteral("0.5");
    // One box that is not a number makes the whole save fail: both the error naming the box and
    // the failure message are expected.
    e.stepAAxis = QStringLiteral("fifteen");
    dialogs->expect(QStringLiteral("Changes Failed to save"), DialogButton::Ok,
                    QStringLiteral("Warning - Save Failed!"));
    dialogs->expect(QStringLiteral("\"Default Step Value A Axis\" is not a number"), DialogButton::Ok,
                    QStringLiteral("Error"));
    EXPECT_FALSE(editor.save(e));
    EXPECT_DOUBLE_EQ(prefs.SafeHeightUp, before.SafeHeightUp);
    // 0.125 is the value already on disk, so nothing was written.
    EXPECT_EQ(readIni(QStringLiteral("SafeHeightUp")), QStringLiteral("0.125"));
    EXPECT_EQ(reloads, 0);
    // None of the callbacks fire when the save fails.
    EXPECT_EQ(borderUpdates, 0);

    // A keys file that cannot be replaced (a folder stands in its place, which stops root too).
    e.stepAAxis = QStringLiteral("20");
    ASSERT_TRUE(QFile::remove(files().hotKeys));
    ASSERT_TRUE(QDir().mkdir(files().hotKeys));
    dialogs->expect(QStringLiteral("Changes Failed to save"));
    dialogs->expect(QStringLiteral("HotKeys.kvx"));
    // A keys file that cannot be written also stops the ini write and the changes to the object,
    // so the A axis step stays 15 and 20 never reaches disk.
    EXPECT_FALSE(editor.save(e));
    EXPECT_DOUBLE_EQ(prefs.DefaultStepValueAAxis, 15);
    EXPECT_NE(readIni(QStringLiteral("DefaultStepValueAAxis")), QStringLiteral("20"));
}

TEST_F(PreferencesEditorTest, TheHotKeyRowsRoundTripThroughTheKeysFile) {
    const auto &rows = PreferencesEditor::hotKeyRows();
    // 25 rows, each holding member pointers to its set 1 and set 2 fields; RunScan1 has no row.
    ASSERT_EQ(rows.size(), 25u);
    EXPECT_STREQ(rows[0].caption, "Jog X+");
    EXPECT_STREQ(rows[24].caption, "Set XYZ as 0,0,0");
    prefs.HotKeysInfo.RunScan1 = 0x4053;
    ASSERT_NO_THROW(SaveHotKeysInfo(prefs.HotKeysInfo, files().hotKeys));
    PreferencesEntries e = editor.load();
    // Every field of every row, both sets, gets a value of its own.
    for (int row = 0; row < PreferencesEditor::HotKeyRowCount; ++row) {
        e.hotKeys.*rows[row].set1 = 0x4041 + row;
        // Set 2 values repeat every 12 rows, so the save takes keys shared between commands
        // without refusing them.
        e.hotKeys.*rows[row].set2 = 0x2070 + row % 12;
    }
    dialogs->expect(QStringLiteral("Changes were saved successfully"));
    ASSERT_TRUE(editor.save(e));
    TPreferencesObject reread(files());
    for (int row = 0; row < PreferencesEditor::HotKeyRowCount; ++row) {
        EXPECT_EQ(reread.HotKeysInfo.*rows[row].set1, 0x4041 + row) << rows[row].caption;
        EXPECT_EQ(reread.HotKeysInfo.*rows[row].set2, 0x2070 + row % 12) << rows[row].caption;
    }
    // The save must keep fields that have no row, taking them from the keys file, not reset them.
    EXPECT_EQ(reread.HotKeysInfo.RunScan1, 0x4053) << "the scan key has no row and travels through unchanged";
}

TEST_F(PreferencesEditorTest, AKeyGivenToTwoCommandsIsWarnedAboutExceptTheZAndAPairs) {
    THotKeysRec keys;
    LoadHotKeysDefault(keys);
    const auto &rows = PreferencesEditor::hotKeyRows();
    for (int row = 0; row < PreferencesEditor::HotKeyRowCount; ++row)
        EXPECT_FALSE(PreferencesEditor::sharedKeyWarning(keys, row, 1).has_value()) << rows[row].caption;
    keys.RunFile2 = keys.LoadGCode1; // Ctrl+L
    // Row 15 is Run File; giving set 2 the Load G Code key warns and names that command.
    const auto warning = PreferencesEditor::sharedKeyWarning(keys, 15, 2);
    ASSERT_TRUE(warning.has_value());
    EXPECT_TRUE(warning->startsWith(QStringLiteral("Ctrl+L is also the key of \"Load G Code\"")))
        << warning->toStdString();
    keys.RunFile2 = 0;
    EXPECT_FALSE(PreferencesEditor::sharedKeyWarning(keys, 15, 2).has_value()) << "no key, no warning";
    keys.JogSpeedPos2 = keys.JogZPos1; // Page Up: Z+ and A+ already share it
    // Row 8 is the jog speed row; its key is now held by both Jog Z+ and Jog A+, and both are
    // named in order.
    const auto three = PreferencesEditor::sharedKeyWarning(keys, 8, 2);
    ASSERT_TRUE(three.has_value());
    EXPECT_TRUE(three->contains(QStringLiteral("\"Jog Z+\", \"Jog A+\""))) << three->toStdString();
}

TEST_F(PreferencesEditorTest, TheReadingsFollowTheDialogsUnitAndClearingAsksFirst) {
    // The readings are held in millimetres: 25.4 and 50.8 mm show as 1.000 and 2.000 inches, and
    // the millimetre view shows them as they are, both to three decimals.
    mesh[0] = {25.4, 50.8, -1.27, 0};
    mesh[4] = {12.7, 0, 0, 0};
    const QStringList inches = editor.meshReadings(UsInches);
    ASSERT_EQ(inches.size(), 5);
    EXPECT_EQ(inches[0], QStringLiteral("Reading 1 : X=1.000 Y=2.000 Z=-0.050"));
    EXPECT_EQ(inches[4], QStringLiteral("Reading 5 : X=0.500 Y=0.000 Z=0.000"));
    EXPECT_EQ(editor.meshReadings(EuMillimeter)[0], QStringLiteral("Reading 1 : X=25.400 Y=50.800 Z=-1.270"));

    const QString points = m_dir.filePath(QStringLiteral("vtc.kvx"));
    QFile file(points);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("X=0.00000000 Y=0.00000000 Z=0.00000000\r\n");
    file.close();
    dialogs->expect(QStringLiteral("Do you want to permanently delete this information?"), DialogButton::No);
    // Answering No keeps the readings file and returns false.
    EXPECT_FALSE(editor.clearReadings());
    EXPECT_TRUE(QFile::exists(points));
    EXPECT_EQ(virtualOffs, 1) << "the Virtual box goes off whatever the answer";
    dialogs->expect(QStringLiteral("Do you want to permanently delete this information?"), DialogButton::Yes);
    EXPECT_TRUE(editor.clearReadings());
    EXPECT_FALSE(QFile::exists(points));
    EXPECT_EQ(virtualOffs, 2);
}

TEST(PreferencesEditorHints, TheBoxHintsFollowTheUnit) {
    const auto inches = PreferencesEditor::unitHints(UsInches);
    EXPECT_EQ(inches.grid, QStringLiteral("1.0 inches"));
    EXPECT_EQ(
        inches.safeHeightHint,
        QStringLiteral("How far from the material is far enough to avoid hitting clamps, 0.53 inches?"));
    const auto mm = PreferencesEditor::unitHints(EuMillimeter);
    EXPECT_EQ(mm.touchPlateHint, QStringLiteral("How thick is the touchplate, 9.5 mm?"));
    EXPECT_EQ(mm.gridHint,
              QStringLiteral("What should the distance between the grid lines represent, 5.0 mm?"));
    EXPECT_EQ(mm.probeTravel, QStringLiteral("101.6 mm"));
}

} // namespace
