// The configuration editor's window and the password prompt, driven as an administrator would.

#include "settings/ConfigurationEditor.h"
#include "settings/EditConfigurationForm.h"
#include "settings/PasswordForm.h"
#include "support/ScriptedDialogs.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QLabel>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// exec() blocks in its own event loop, so the typing is queued with singleShot(0) and runs once
// that loop is going.
TEST(PasswordFormTest, EnterIsOkAndTheBoxShowsNoText) {
    TPasswordForm prompt;
    EXPECT_EQ(prompt.PasswordEditBox->echoMode(), QLineEdit::Password);
    QTimer::singleShot(0, &prompt, [&] {
        QTest::keyClicks(prompt.PasswordEditBox, QStringLiteral("593"));
        QTest::keyClick(prompt.PasswordEditBox, Qt::Key_Return);
    });
    prompt.exec();
    EXPECT_FALSE(prompt.Cancelled);
    // Return accepts the prompt, and password() gives back the typed text.
    EXPECT_EQ(prompt.password(), QStringLiteral("593"));

    TPasswordForm cancelled;
    // Cancel sets Cancelled instead of returning a password.
    QTimer::singleShot(0, &cancelled, [&] { cancelled.CancelButton->click(); });
    cancelled.exec();
    EXPECT_TRUE(cancelled.Cancelled);
}

class EditConfigurationFormTest : public ::testing::Test {
protected:
    QString path() const { return folder.filePath(QStringLiteral("ControlPanel8303.config")); }
    ScriptedDialogsGuard dialogs;
    QTemporaryDir folder;
    int reconnects = 0;
    // The editor starts from the default configuration for the 8303 model; folder is declared
    // before it, so path() already has a folder when the editor is built; reconnects counts each
    // reconnect the editor asks for.
    ConfigurationEditor editor{defaultBasicConfiguration(TModelKind::Model8303),
                               {path(), [this] { ++reconnects; }}};
};

TEST_F(EditConfigurationFormTest, TheBoxesShowTheConfigurationAndSaveKeepsWhatWasTyped) {
    TEditConfigurationForm form;
    EXPECT_FALSE(form.SaveButton->isEnabled()) << "nothing to save into before an editor is attached";
    form.attach(&editor);
    EXPECT_TRUE(form.SaveButton->isEnabled());
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Edit CNC Pikora Configuration"));
    EXPECT_EQ(form.cboAStepSize->count(), 2);
    // The box holds the same text that ConfigurationTexts gives at index 4.
    EXPECT_EQ(form.XVelocityEditBox->text(), ConfigurationTexts::of(editor.configuration()).numbers[4]);
    // The 3D acceleration stored is not what cuts are planned with: the form says both.
    auto *cutting = form.findChild<QLabel *>(QStringLiteral("pathAcceleration"));
    ASSERT_NE(cutting, nullptr);
    EXPECT_EQ(form.AccelerationEditBox->text(), QStringLiteral("250"));
    // 250 × 90 % = 225; the label follows the box as it changes, so 500 gives 450.
    EXPECT_EQ(cutting->text(), QStringLiteral("cutting paths use 225 (90 %)"));
    form.AccelerationEditBox->setText(QStringLiteral("500"));
    EXPECT_EQ(cutting->text(), QStringLiteral("cutting paths use 450 (90 %)"));

    // The key filter lets a number through and nothing else.
    form.XVelocityEditBox->clear();
    QTest::keyClicks(form.XVelocityEditBox, QStringLiteral("6x0.5"));
    // The "x" is dropped while the digits and the point get through.
    EXPECT_EQ(form.XVelocityEditBox->text(), QStringLiteral("60.5"));

    dialogs->expect(QStringLiteral("Configuration saved"));
    form.show();
    form.SaveButton->click();
    // A successful save also accepts the dialog.
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_TRUE(editor.isSaved());
    EXPECT_DOUBLE_EQ(editor.configuration().MaxVelocities[0], 60.5);
    EXPECT_TRUE(QFile::exists(path()));
    // The save asks for exactly one reconnect.
    EXPECT_EQ(reconnects, 1);
}

TEST_F(EditConfigurationFormTest, ResetToDefaultThenNoClosesAndChangesNothing) {
    TEditConfigurationForm form;
    form.attach(&editor);
    form.show();
    dialogs->expect(
        QStringLiteral("Are you sure you want to reset all of your saved settings back to defaults?"),
        DialogButton::No);
    // Answering No to the reset question still closes the form, but nothing is saved and no
    // reconnect is asked for.
    form.ResetToDefaultButton->click();
    EXPECT_FALSE(form.isVisible());
    EXPECT_FALSE(editor.isSaved());
    EXPECT_EQ(reconnects, 0);
}

} // namespace
