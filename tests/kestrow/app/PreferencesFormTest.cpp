// The Preferences window driven as an operator would: what it shows, the unit switch, the checks
// as a box is left, the hot key grid, and every way of closing it.

#include "kestrow/gcode/LocaleGuard.h"

#include "settings/HotKeyField.h"
#include "settings/HotKeysFile.h"
#include "settings/PreferencesEditor.h"
#include "settings/PreferencesForm.h"
#include "settings/PreferencesObject.h"
#include "support/ScriptedDialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using Box = PreferencesEditor::LimitedBox;

// The editor works on a TPreferencesObject whose files lie in a temporary folder, and its hooks
// are lambdas over fixture fields, so a test can change the mesh or the A-axis switch and count
// the calls that come back.
class PreferencesFormTest : public ::testing::Test {
protected:
    // loadReadings hands back only the first two mesh points, so a showing lists 2 readings, while
    // a unit switch relists all 5 from currentMesh.
    PreferencesFormTest() {
        PreferencesEditor::Hooks hooks;
        hooks.currentMesh = [this] { return mesh; };
        hooks.loadReadings = [this] { return QList<TAxes>{mesh[0], mesh[1]}; };
        hooks.virtualOff = [this] { ++virtualOffs; };
        hooks.readingsFile = m_dir.filePath(QStringLiteral("vtc.kvx"));
        editor = std::make_unique<PreferencesEditor>(prefs, std::move(hooks));
        TPreferencesForm::WindowHooks window;
        window.aAxisShown = [this] { return aAxisShown; };
        window.markDisplayColorChanged = [this](bool changed) { colorMark = changed; };
        window.resetLayout = [this] { ++layoutResets; };
        form.attach(editor.get(), std::move(window));
    }
    // Paths of the settings file and the hot keys file inside the temporary folder.
    TPreferencesObject::Files files() const {
        return {m_dir.filePath(QStringLiteral("CPPref.ini")), m_dir.filePath(QStringLiteral("HotKeys.kvx"))};
    }
    // Returns an empty array when the file cannot be opened.
    QByteArray fileBytes(const QString &path) const {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Waits until the window is exposed so that the key clicks and focus changes below reach its
    // widgets.
    void showForm() {
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    }

    ScriptedDialogsGuard dialogs;
    // A point as decimal separator keeps texts such as 0.5 and 9.525 independent of the machine's
    // locale.
    LocaleGuard locale{LocaleGuard::point()};
    QTemporaryDir m_dir;
    // Declared after m_dir, so files() builds its paths in a folder that already exists.
    TPreferencesObject prefs{files()};
    std::unique_ptr<PreferencesEditor> editor;
    // Declared after the editor, so the form is destroyed first and never outlives the editor it
    // is attached to.
    TPreferencesForm form;
    // Lengths are in millimetres: the first point, 25.4 and -0.254, is listed in inches as X=1.000
    // Z=-0.010.
    std::array<TAxes, 5> mesh{
        {{25.4, 0, -0.254, 0}, {254, 0, 0, 0}, {254, 254, 0, 0}, {0, 254, 0, 0}, {127, 127, 0, 0}}};
    bool aAxisShown = true;
    bool colorMark = false;
    int layoutResets = 0;
    int virtualOffs = 0;
};

// The stored unit is inches and the hot keys hold their defaults; each showing must reload what is
// stored and ask the A-axis hook again.
TEST_F(PreferencesFormTest, EveryShowingStartsFromWhatIsStored) {
    prefs.SafeHeightUp = 0.5;
    prefs.RouterMountPosition = QStringLiteral("Horizontal (Sideways)");
    prefs.LatheSide = QStringLiteral("Left");
    showForm();
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Preferences"));
    EXPECT_EQ(form.Tabs->currentIndex(), 0);
    EXPECT_EQ(form.Tabs->tabText(2), QStringLiteral("A|4th Axis"));
    EXPECT_TRUE(form.Tabs->isTabVisible(2));
    EXPECT_TRUE(form.rbInches->isChecked());
    EXPECT_EQ(form.edtSafeHeight->text(), QStringLiteral("0.5"));
    EXPECT_EQ(form.edtSafeHeight->placeholderText(), QStringLiteral("0.53 inches"));
    EXPECT_EQ(form.edtProbeMaxTravel->text(), QStringLiteral("4"));
    EXPECT_EQ(form.ColorBoxArc->currentText(), QStringLiteral("Olive"));
    EXPECT_EQ(form.ColorBoxLine->currentText(), QStringLiteral("Maroon"));
    EXPECT_EQ(form.hotKeyField(13, 1)->text(), QStringLiteral("Ctrl+L"));
    EXPECT_EQ(form.hotKeyField(12, 1)->text(), QStringLiteral("Num 5"));
    EXPECT_EQ(form.lstReadings->count(), 2);
    EXPECT_EQ(form.lstReadings->item(0)->text(), QStringLiteral("Reading 1 : X=1.000 Y=0.000 Z=-0.010"));
    // Sideways mount: the side drop-down, not the alignment.
    EXPECT_FALSE(form.ComboLatheSide->isHidden());
    EXPECT_TRUE(form.ComboLatheAlignment->isHidden());
    // Changing the mount swaps which lathe drop-down is hidden while the window stays open.
    form.ComboRouterMountPosition->setCurrentText(QStringLiteral("Vertical (Top-Down)"));
    EXPECT_TRUE(form.ComboLatheSide->isHidden());
    EXPECT_FALSE(form.ComboLatheAlignment->isHidden());

    // Edits thrown away with Cancel are gone at the next showing.
    form.edtSafeHeight->setText(QStringLiteral("0.75"));
    // btnClose acts as Cancel: the typed 0.75 is dropped and prefs keep 0.5.
    form.btnClose->click();
    EXPECT_FALSE(form.isVisible());
    EXPECT_DOUBLE_EQ(prefs.SafeHeightUp, 0.5);
    aAxisShown = false;
    showForm();
    EXPECT_EQ(form.edtSafeHeight->text(), QStringLiteral("0.5"));
    EXPECT_FALSE(form.Tabs->isTabVisible(2)) << "no A-axis switch, no A-axis tab";
    form.btnClose->click();
}

// Each length is multiplied by 25.4: 0.375 → 9.525, 1.06 → 26.924 and 0.25 → 6.35, the last being
// exactly the offset limit.
TEST_F(PreferencesFormTest, SwitchingToMillimetresConvertsTheLengthsAndChecksThem) {
    showForm();
    form.edtTouchPlate->setText(QStringLiteral("0.375"));
    form.edtStepInches->setText(QStringLiteral("0.2"));
    // 1.06 in is allowed; in millimetres it is 26.924, still inside.
    form.edtSafeHeight->setText(QStringLiteral("1.06"));
    // 0.25 in of offset becomes 6.35 mm: the limit itself.
    form.edtVirtualOffset->setText(QStringLiteral("0.25"));
    form.rbMillimeters->click();
    EXPECT_EQ(form.lastUnit(), EuMillimeter);
    EXPECT_EQ(form.edtTouchPlate->text(), QStringLiteral("9.525"));
    EXPECT_EQ(form.edtSafeHeight->text(), QStringLiteral("26.924"));
    EXPECT_EQ(form.edtVirtualOffset->text(), QStringLiteral("6.35"));
    EXPECT_EQ(form.edtStepInches->text(), QStringLiteral("0.2")) << "the steps keep their own units";
    EXPECT_EQ(form.edtStepMillimetres->text(), QStringLiteral("5"));
    EXPECT_EQ(form.edtTouchPlate->placeholderText(), QStringLiteral("9.5 mm"));
    EXPECT_EQ(form.lstReadings->count(), 5) << "the mesh's five points in the new unit";
    EXPECT_EQ(form.lstReadings->item(1)->text(), QStringLiteral("Reading 2 : X=254.000 Y=0.000 Z=0.000"));

    // Ok stores the converted values along with the new unit, while the inch step stays 0.2.
    dialogs->expect(QStringLiteral("Changes were saved successfully"));
    form.btnOk->click();
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(prefs.DefaultUnit, EuMillimeter);
    EXPECT_DOUBLE_EQ(prefs.TouchPlateThickness, 9.525);
    EXPECT_DOUBLE_EQ(prefs.DefaultStepValueIN, 0.2);
}

// The safe-height limit falls between 1.06 in, which was accepted above, and 1.07 in: exitCheck
// warns, returns false, and Ok leaves the stored 0.5 in place.
TEST_F(PreferencesFormTest, LeavingABoxOutsideItsLimitsWarnsAndTheValueIsIgnored) {
    prefs.SafeHeightUp = 0.5;
    showForm();
    form.edtSafeHeight->setText(QStringLiteral("1.07"));
    dialogs->expect(QStringLiteral("/!\\ Warning SafeHeight is too large."));
    EXPECT_FALSE(form.exitCheck(Box::SafeHeightUp));
    form.edtTouchPlate->setText(QStringLiteral("0.3"));
    EXPECT_TRUE(form.exitCheck(Box::TouchPlateThickness));
    dialogs->expect(QStringLiteral("Changes were saved successfully"));
    form.btnOk->click();
    EXPECT_DOUBLE_EQ(prefs.SafeHeightUp, 0.5) << "the refused value is not saved";
    EXPECT_DOUBLE_EQ(prefs.TouchPlateThickness, 0.3);
}

// Ctrl+Shift+K is stored as the combined code 0x604B; answering No to the close box must leave
// prefs and the hot keys file byte for byte as they were.
TEST_F(PreferencesFormTest, TheCloseBoxAsksAndNoDiscardsEveryEditIncludingTheHotKeys) {
    const QByteArray keysBefore = fileBytes(files().hotKeys);
    ASSERT_FALSE(keysBefore.isEmpty());
    showForm();
    form.Tabs->setCurrentIndex(1);
    HotKeyField *increaseFro = form.hotKeyField(19, 2);
    QTest::keyClick(increaseFro, Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(increaseFro->text(), QStringLiteral("Ctrl+Shift+K"));
    EXPECT_EQ(increaseFro->keyCode(), 0x4000 | 0x2000 | 'K');
    form.edtGridSpacing->setText(QStringLiteral("2"));
    dialogs->expect(QStringLiteral("Would you like to save your changes?"), DialogButton::No,
                    QStringLiteral("Warning - Close without save!"));
    form.close();
    EXPECT_FALSE(form.isVisible());
    // GridLineSpacing was 1 before and stays 1, as does the empty second key of IncreaseFro.
    EXPECT_EQ(prefs.HotKeysInfo.IncreaseFro2, 0);
    EXPECT_DOUBLE_EQ(prefs.GridLineSpacing, 1);
    EXPECT_EQ(fileBytes(files().hotKeys), keysBefore);

    // The same, answered Yes: saved, keys file included.
    showForm();
    EXPECT_EQ(form.hotKeyField(19, 2)->text(), QString()) << "the discarded key is not shown again";
    QTest::keyClick(form.hotKeyField(19, 2), Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier);
    dialogs->expect(QStringLiteral("Would you like to save your changes?"), DialogButton::Yes);
    dialogs->expect(QStringLiteral("Changes were saved successfully"));
    form.close();
    EXPECT_EQ(prefs.HotKeysInfo.IncreaseFro2, 0x4000 | 0x2000 | 'K');
    // The file is read back into a fresh record to prove that the key went to disk, not only into
    // prefs.
    THotKeysRec reread;
    LoadHotKeysInfo(reread, files().hotKeys);
    EXPECT_EQ(reread.IncreaseFro2, 0x4000 | 0x2000 | 'K');
}

// Assigning a key that is already in use warns with the other action's name but keeps the key;
// Backspace clears it to code 0.
TEST_F(PreferencesFormTest, TheHotKeyGridWarnsOfASharedKeyAndClearsWithBackspace) {
    showForm();
    HotKeyField *runFile2 = form.hotKeyField(15, 2);
    dialogs->expect(QStringLiteral("Ctrl+L is also the key of \"Load G Code\""));
    QTest::keyClick(runFile2, Qt::Key_L, Qt::ControlModifier);
    EXPECT_EQ(runFile2->text(), QStringLiteral("Ctrl+L"));
    QTest::keyClick(runFile2, Qt::Key_Backspace);
    EXPECT_EQ(runFile2->keyCode(), 0);
    // Page Up for A+ as for Z+ is the default, not a mistake.
    HotKeyField *jogA = form.hotKeyField(6, 1);
    QTest::keyClick(jogA, Qt::Key_PageUp);
    EXPECT_EQ(jogA->text(), QStringLiteral("Page Up"));
    dialogs->expect(QStringLiteral("Num + is also the key of \"Step+\""));
    QTest::keyClick(jogA, Qt::Key_Plus, Qt::KeypadModifier);
    dialogs->expect(QStringLiteral("Would you like to save your changes?"), DialogButton::No);
    form.close();
}

// Colours are held with red in the low byte: Red reads 0x0000FF and Blue 0xFF0000. The mark hook
// gets true on a change and false again on Cancel.
TEST_F(PreferencesFormTest, ColoursMarkTheDisplayAndCancelTakesTheMarkBack) {
    showForm();
    form.ColorBoxArc->setCurrentText(QStringLiteral("Red"));
    EXPECT_TRUE(colorMark);
    EXPECT_EQ(form.entries().colorArc, 0x0000FF);
    form.btnClose->click();
    EXPECT_FALSE(colorMark);
    EXPECT_EQ(prefs.ColorArc, 0x008080);

    showForm();
    form.ColorBoxLine->setCurrentText(QStringLiteral("Blue"));
    dialogs->expect(QStringLiteral("Changes were saved successfully"));
    form.btnOk->click();
    EXPECT_TRUE(colorMark);
    EXPECT_EQ(prefs.ColorLine, 0xFF0000);
}

// Reset closes the window, calls the resetLayout hook once and stores nothing that was typed.
TEST_F(PreferencesFormTest, ResetDisplayClosesWithoutSavingAndResetsTheLayout) {
    showForm();
    form.edtGridSpacing->setText(QStringLiteral("3"));
    form.btnReset->click();
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(layoutResets, 1);
    EXPECT_DOUBLE_EQ(prefs.GridLineSpacing, 1);
}

// "abc" in the A step box makes the save fail with two messages; the window stays open with every
// box as typed, and the next Ok saves both values.
TEST_F(PreferencesFormTest, AFailedSaveKeepsTheWindowOpenWithWhatWasTyped) {
    showForm();
    form.edtAStep->setText(QStringLiteral("abc"));
    form.edtSafeHeight->setText(QStringLiteral("0.25"));
    dialogs->expect(QStringLiteral("Changes Failed to save"), DialogButton::Ok,
                    QStringLiteral("Warning - Save Failed!"));
    dialogs->expect(QStringLiteral("is not a number"));
    form.btnOk->click();
    EXPECT_TRUE(form.isVisible());
    EXPECT_TRUE(form.btnOk->isEnabled());
    EXPECT_EQ(form.edtSafeHeight->text(), QStringLiteral("0.25"));
    form.edtAStep->setText(QStringLiteral("10"));
    dialogs->expect(QStringLiteral("Changes were saved successfully"));
    form.btnOk->click();
    EXPECT_FALSE(form.isVisible());
    EXPECT_DOUBLE_EQ(prefs.SafeHeightUp, 0.25);
    EXPECT_DOUBLE_EQ(prefs.DefaultStepValueAAxis, 10);
}

// virtualOff is called on either answer; only Yes empties the list, and Load Readings calls the
// loadReadings hook again, giving its two points.
TEST_F(PreferencesFormTest, ClearReadingsAsksAndAlwaysSwitchesTheVirtualBoxOff) {
    showForm();
    form.Tabs->setCurrentWidget(form.TabVirtual);
    ASSERT_EQ(form.lstReadings->count(), 2);
    dialogs->expect(QStringLiteral("Do you want to permanently delete this information?"), DialogButton::No);
    form.btnClearReadings->click();
    EXPECT_EQ(form.lstReadings->count(), 2);
    EXPECT_EQ(virtualOffs, 1);
    EXPECT_TRUE(form.btnClearReadings->isEnabled());
    dialogs->expect(QStringLiteral("Do you want to permanently delete this information?"), DialogButton::Yes);
    form.btnClearReadings->click();
    EXPECT_EQ(form.lstReadings->count(), 0);
    EXPECT_EQ(virtualOffs, 2);
    form.btnLoadReadings->click();
    EXPECT_EQ(form.lstReadings->count(), 2) << "Load Readings reads the file again";
    dialogs->expect(QStringLiteral("Would you like to save your changes?"), DialogButton::No);
    form.close();
}

// The touch-plate box drops both the minus sign and the letter, while the offset box keeps a
// leading minus.
TEST_F(PreferencesFormTest, LengthBoxesTakeOnlyNumbersAndTheOffsetsASign) {
    showForm();
    form.edtTouchPlate->clear();
    QTest::keyClicks(form.edtTouchPlate, QStringLiteral("-0.3x"));
    EXPECT_EQ(form.edtTouchPlate->text(), QStringLiteral("0.3"));
    form.edtVirtualOffset->clear();
    QTest::keyClicks(form.edtVirtualOffset, QStringLiteral("-0.1x"));
    EXPECT_EQ(form.edtVirtualOffset->text(), QStringLiteral("-0.1"));
    dialogs->expect(QStringLiteral("Would you like to save your changes?"), DialogButton::No);
    form.close();
}

} // namespace
