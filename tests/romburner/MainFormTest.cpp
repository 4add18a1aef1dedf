/*
 * Drives TfrmMain against a SimulatedBoard and a BurnerLog through real clicks on its burn button.
 * With no board, the click leaves a failure status and keeps the window open and usable. With a
 * board, it runs a whole flash and must end with one success message and the window hidden.
 * MessageBoxAnswerer polls for modal message boxes so the dialogs a click opens do not stall the
 * test.
 */
#include "BurnerLog.h"
#include "FirmwareBurner.h"
#include "MainForm.h"
#include "SimulatedBoard.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Presses OK on every message box that opens, and keeps its text.
class MessageBoxAnswerer : public QObject {
public:
    MessageBoxAnswerer() {
        // This works because a modal QMessageBox runs its own event loop, in which this timer
        // still fires, so the box is read and accepted from inside that loop.
        connect(&m_timer, &QTimer::timeout, this, [this] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                texts.append(box->text());
                box->accept();
            }
        });
        // The 20 ms period only bounds how long a box waits before it is answered.
        m_timer.start(20);
    }
    QStringList texts;

private:
    QTimer m_timer;
};

TEST(MainForm, ShowsItsCaptionsAndTellsWhenNoBoardIsThere) {
    SimulatedBoard::Settings settings;
    settings.present = false;
    SimulatedBoard board(settings);
    BurnerLog log;
    TfrmMain form(board, log);
    form.show();
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Firmware Updater"));
    EXPECT_TRUE(form.font().bold());
    EXPECT_EQ(form.btnBurn->text(), FirmwareBurner::burnButtonCaption());
    EXPECT_EQ(form.prgBar->minimum(), 0);
    EXPECT_EQ(form.prgBar->maximum(), 100);

    QTest::mouseClick(form.btnBurn, Qt::LeftButton);
    EXPECT_EQ(form.sbrBarPanel->text(), QStringLiteral("Failed to connect... 1"));
    EXPECT_TRUE(form.btnBurn->isEnabled());
    EXPECT_TRUE(form.isVisible());
}

TEST(MainForm, AFlashThroughTheWindowEndsWithTheWindowClosed) {
    SimulatedBoard::Settings settings;
    settings.serialNumber = 1242;
    SimulatedBoard board(settings);
    BurnerLog log;
    TfrmMain form(board, log);
    form.show();
    MessageBoxAnswerer answerer;
    int highestProgress = 0;
    QObject::connect(form.prgBar, &QProgressBar::valueChanged, &form,
                     [&](int value) { highestProgress = std::max(highestProgress, value); });

    QTest::mouseClick(form.btnBurn, Qt::LeftButton);

    EXPECT_EQ(answerer.texts, QStringList{QStringLiteral("Update Successful.")});
    EXPECT_FALSE(form.isVisible()) << "the window closed after success";
    EXPECT_EQ(form.sbrBarPanel->text(), QStringLiteral("Update Successful"));
    EXPECT_EQ(form.btnBurn->text(), QStringLiteral("Updating Serial No 1242.  Do not disconnect!"));
    // The bar must have reached 100 during the flash and read 0 afterwards, so the form resets it
    // once the update ends.
    EXPECT_EQ(highestProgress, 100);
    EXPECT_EQ(form.prgBar->value(), 0);
    // One held block per written block: 64 matches the writable blocks the built-in pictures
    // carry.
    EXPECT_EQ(board.heldBlocks().size(), 64u);
}

} // namespace
