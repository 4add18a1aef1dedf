/*
 * Exercises the diagnostic window through mouse clicks and the shortcuts through CheckShortCut.
 * dialogs expects each message a step must show, and view counts what is opened and refreshed. The
 * first test runs the test and then uploads twice: once answered and once with the server closed.
 * The second checks Ctrl+B and Ctrl+I, and that the diagnostic window stays shut while a job
 * streams.
 */
#include "diagnostics/DiagnosticForm.h"

#include "panel/ControlPanelCommands.h"
#include "settings/VirtualKeys.h"
#include "web/WebClient.h"

#include "support/LocalHttpServer.h"
#include "support/ProgramFixture.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class DiagnosticFormTest : public ProgramFixture {
protected:
    QTemporaryDir folder;
    LocalHttpServer server;
    WebClient client;
};

TEST_F(DiagnosticFormTest, RunTestShowsTheReportAndUploadTellsAndCloses) {
    startProgram();
    commands->RefreshStatusAndControls();
    client.setService(server.base());
    // The two paths are the test job and then the results file, the same order
    // DiagnosticTest::Files uses.
    TDiagnosticForm form(*commands, client, nullptr,
                         {folder.filePath(QStringLiteral("CNC Pikora/Diagnostic.tap")),
                          folder.filePath(QStringLiteral("DiagnosticResults.kvx"))});
    form.show();
    QTest::mouseClick(form.RunTestButton(), Qt::LeftButton);
    // The report area holds the ten reported lines joined by line breaks.
    const QStringList lines = form.mTestResults()->toPlainText().split(u'\n');
    ASSERT_EQ(lines.size(), 10);
    EXPECT_EQ(lines.first(), QStringLiteral("Is Connected = 1"));
    EXPECT_EQ(lines.last(), QStringLiteral("Load File Results = File Loaded successfully"));
    EXPECT_TRUE(form.RunTestButton()->isEnabled());

    server.answer(QString::fromLatin1(DiagnosticTest::UploadPath), QByteArray("1"));
    // The expected message must be shown by the click, and the window closes after it.
    dialogs->expect(QStringLiteral("Diagnositc results sent successfully."));
    QTest::mouseClick(form.UploadButton(), Qt::LeftButton);
    EXPECT_FALSE(form.isVisible()) << "the window closes after the upload";

    // A refused upload is told, and the window closes all the same.
    form.show();
    // Closing the server makes the upload fail; the send error is shown and the window still
    // closes.
    server.close();
    dialogs->expect(QStringLiteral("Could not send Diagnostic Results.  "));
    QTest::mouseClick(form.UploadButton(), Qt::LeftButton);
    EXPECT_FALSE(form.isVisible());
}

TEST_F(DiagnosticFormTest, CtrlBAndCtrlIOpenTheDebugPanelAndTheDiagnosticWindow) {
    startProgram();
    const int32_t ctrl = VirtualKeys::CtrlBit;
    EXPECT_TRUE(commands->CheckShortCut('B', ctrl, false));
    EXPECT_EQ(view.debugPanelShown, 1);
    EXPECT_TRUE(commands->CheckShortCut('I', ctrl, false));
    EXPECT_EQ(view.diagnosticsShown, 1);
    // Regression guard: a modal window over a running job would keep the operator from its controls.
    commands->RunState = RunPhase::Streaming;
    dialogs->expect(QStringLiteral("The diagnostic test can be run when the machine is idle"));
    EXPECT_TRUE(commands->CheckShortCut('I', ctrl, false));
    commands->RunState = RunPhase::Idle;
    EXPECT_EQ(view.diagnosticsShown, 1);
    // Each status refresh also refreshes the debug panel once.
    const int before = view.debugPanelRefreshes;
    commands->RefreshStatusAndControls();
    EXPECT_EQ(view.debugPanelRefreshes, before + 1) << "the status refresh gives the panel its turn";
}

} // namespace
