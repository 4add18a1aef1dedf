/*
 * Checks the firmware-update dialog after setRequiredVersion: the version appears in its message,
 * the window keeps a fixed size, and each of its two buttons closes it with that button's own
 * result code.
 */
#include "settings/UpdateFirmwareForm.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

TEST(UpdateFirmwareForm, NamesTheVersionAndAnswersByItsButtons) {
    struct Case {
        const char *name;
        // A pointer to member, so that one loop body can click either button of a fresh form
        // through form.*c.button.
        QPushButton *TUpdateFirmwareForm::*button;
        int result;
    };
    for (const Case &c :
         {Case{"start", &TUpdateFirmwareForm::StartUpdateButton, TUpdateFirmwareForm::ResultYes},
          Case{"cancel", &TUpdateFirmwareForm::CancelUpdateButton, TUpdateFirmwareForm::ResultCancel}}) {
        SCOPED_TRACE(c.name);
        TUpdateFirmwareForm form;
        form.setRequiredVersion(2071);
        EXPECT_EQ(form.windowTitle(), QStringLiteral("CNC Pikora Firmware Update Needed"));
        EXPECT_EQ(form.MessageLabel->text(),
                  QStringLiteral("CNC Pikora firmware must be updated to version 2071"));
        EXPECT_EQ(form.StartUpdateButton->text(), QStringLiteral("Click here to start update"));
        EXPECT_EQ(form.CancelUpdateButton->text(), QStringLiteral("Cancel update"));
        EXPECT_EQ(form.minimumSize(), form.maximumSize()) << "a fixed-size dialog";
        form.show();
        QTest::mouseClick(form.*c.button, Qt::LeftButton);
        EXPECT_EQ(form.result(), c.result);
        // The click must also hide the shown dialog, not only set result().
        EXPECT_FALSE(form.isVisible());
    }
}

} // namespace
