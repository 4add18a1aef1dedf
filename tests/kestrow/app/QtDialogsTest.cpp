#include "app/QtDialogs.h"

#include <QApplication>
#include <QMessageBox>
#include <QKeyEvent>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Opens the question and presses Enter on it, as a stray key press would.
DialogButton askAndPressEnter(DialogButtons buttons) {
    QTimer::singleShot(0, [] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(box, &enter);
    });
    QtDialogs dialogs;
    return dialogs.ask(QStringLiteral("Do you want to setup this file using virtual zero?"),
                       QStringLiteral("Confirm"), DialogKind::Confirmation, buttons);
}

} // namespace

// Enter on a Yes/No question gives No: a stray key press never starts a probing sequence or a
// move. With Cancel beside them ("Move", "Use here", "Cancel": No would set a new zero), Enter
// gives Cancel. Where the question is OK/Cancel, Enter keeps meaning OK.
TEST(QtDialogsTest, EnterOnAYesNoQuestionAnswersTheCautiousWay) {
    EXPECT_EQ(askAndPressEnter(DialogButton::Yes | DialogButton::No), DialogButton::No);
    EXPECT_EQ(askAndPressEnter(DialogButton::Yes | DialogButton::No | DialogButton::Cancel),
              DialogButton::Cancel);
    EXPECT_EQ(askAndPressEnter(DialogButton::Ok | DialogButton::Cancel), DialogButton::Ok);
}
