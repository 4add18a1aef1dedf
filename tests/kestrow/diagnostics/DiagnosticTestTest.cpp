/*
 * Drives DiagnosticTest against a started program and a local HTTP server. RunDiagnostic reports
 * ten lines through a callback, tries to load a test job onto the controller and writes a results
 * file. SendInfo posts the query and turns the server's reply into an Outcome. SetUp calls
 * startProgram first, points the client at the server, then refreshes the status the report reads
 * before it builds the test. Both files lie in a temporary folder made for each test, so every
 * test starts with neither file on disk.
 */
#include "diagnostics/DiagnosticTest.h"

#include "panel/ControlPanelCommands.h"
#include "core/CommandStack.h"
#include "job/JobFileIdentity.h"
#include "web/WebClient.h"

#include "support/LocalHttpServer.h"
#include "support/ProgramFixture.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class DiagnosticTestTest : public ProgramFixture {
protected:
    void SetUp() override {
        startProgram();
        // The client is aimed at the local server, so every upload below lands in
        // server.requests().
        client.setService(server.base());
        commands->RefreshStatusAndControls();
        test = std::make_unique<DiagnosticTest>(*commands, client, files());
    }
    DiagnosticTest::Files files() const {
        // The test job goes into a CNC Pikora subfolder that does not exist in the fresh temporary
        // folder; the first test checks the file appears there.
        return {folder.filePath(QStringLiteral("CNC Pikora/Diagnostic.tap")),
                folder.filePath(QStringLiteral("DiagnosticResults.kvx"))};
    }
    QStringList run() {
        QStringList lines;
        // Collects each reported line in the order RunDiagnostic reports it.
        test->RunDiagnostic([&lines](const QString &line) { lines.append(line); });
        return lines;
    }
    QByteArray resultsFile() const {
        QFile file(files().results);
        // A missing or unreadable file gives an empty array, so its absence fails the content
        // checks instead of throwing.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir folder;
    LocalHttpServer server;
    WebClient client;
    std::unique_ptr<DiagnosticTest> test;
};

TEST_F(DiagnosticTestTest, RunTestReportsEveryItemLoadsTheTestJobAndWritesTheFile) {
    // Marks the results path as the job the controller holds, so the test can check afterwards
    // that the diagnostic run cleared that mark.
    commands->jobLoader().loadedJob.controllerLoaded(files().results); // stands for the operator's job
    const QStringList lines = run();
    const TStatusStructure &status = stack->Status;
    // Ten lines: eight items, the load notice and the load result.
    ASSERT_EQ(lines.size(), 10);
    EXPECT_EQ(lines.at(0), QStringLiteral("Is Connected = 1"));
    EXPECT_EQ(lines.at(1), QStringLiteral("Controller ID = ") + QString::number(status.HardwareSerialNumber));
    EXPECT_EQ(lines.at(2), QStringLiteral("Control Panel Version = v2.1 Build 25 f"));
    EXPECT_EQ(lines.at(3), QStringLiteral("Model Number = ") + QString::number(status.ModelNumber));
    EXPECT_EQ(lines.at(4), QStringLiteral("Firmware = ") + QString::number(status.FirmwareVersionInstalled));
    EXPECT_TRUE(lines.at(5).startsWith(QStringLiteral("Is Probe Pin Activated = ")));
    EXPECT_TRUE(lines.at(6).startsWith(QStringLiteral("Is Probe Pin Open = ")));
    EXPECT_TRUE(lines.at(7).startsWith(QStringLiteral("Operating System = ")));
    EXPECT_EQ(lines.at(8), QStringLiteral("Trying to load Diagnostic file..."));
    EXPECT_EQ(lines.at(9), QStringLiteral("Load File Results = File Loaded successfully"))
        << "the program's own test job is accepted by the controller";
    EXPECT_TRUE(QFile::exists(files().testJob)) << "written from the program's own copy";
    // Loading the test job replaces the controller's previous job, so that job no longer counts as
    // held.
    EXPECT_FALSE(commands->jobLoader().loadedJob.controllerHolds(files().results))
        << "the next run loads the operator's job again";

    // Splitting on LF leaves a CR at the end of each line and an empty piece after the final CRLF,
    // which the loop skips.
    const QList<QByteArray> fileLines = resultsFile().split('\n');
    QStringList keys;
    for (const QByteArray &line : fileLines) {
        if (line.isEmpty())
            continue;
        EXPECT_TRUE(line.endsWith('\r')) << line.constData();
        // The key is everything before the first '='. After a run every item has a value, so all
        // ten keys appear in file order.
        keys.append(QString::fromUtf8(line.left(line.indexOf('='))));
    }
    EXPECT_EQ(keys,
              (QStringList{"controllerid", "softwareversion", "modelnum", "firmware", "isconnected",
                           "isprobepinactive", "isprobepinopen", "osname", "loadfileresults", "datesent"}));
}

TEST_F(DiagnosticTestTest, WithoutAControllerTheLoadReportsWhyAndTheFileIsStillWritten) {
    // Unplugging the simulated controller and refreshing the status makes the report see no
    // connection.
    drovoSimSetPlugged(0);
    commands->RefreshStatusAndControls();
    const QStringList lines = run();
    EXPECT_EQ(lines.first(), QStringLiteral("Is Connected = 0"));
    EXPECT_EQ(lines.last(),
              QStringLiteral("Load File Results = File had error in loading: the controller is not "
                             "connected"));
    EXPECT_TRUE(resultsFile().contains("isconnected=0\r\n"));
    EXPECT_TRUE(resultsFile().contains("loadfileresults=File had error in loading"));
}

// Regression guard: the test job must never replace a job that runs or waits at a pause.
TEST_F(DiagnosticTestTest, ABusyMachineKeepsItsJob) {
    // With a job streaming, the run reports a refusal instead of loading, and no test job file is
    // written.
    commands->RunState = RunPhase::Streaming;
    const QStringList lines = run();
    commands->RunState = RunPhase::Idle;
    EXPECT_TRUE(
        lines.last().startsWith(QStringLiteral("Load File Results = Not tried: the machine is busy")));
    EXPECT_FALSE(QFile::exists(files().testJob));
}

TEST_F(DiagnosticTestTest, TheUploadSendsTheQueryAndReadsTheReply) {
    const QString page = QString::fromLatin1(DiagnosticTest::UploadPath);
    // Before any run: the empty values go.
    server.answer(page, QByteArray("1 thank you"));
    // Before any run, SendInfo posts the empty record: no body, with all ten empty keys in the
    // query string.
    DiagnosticTest::Outcome outcome = test->SendInfo();
    EXPECT_TRUE(outcome.sent);
    EXPECT_EQ(outcome.message, QStringLiteral("Diagnositc results sent successfully."));
    ASSERT_EQ(server.requests().size(), 1);
    const LocalHttpServer::Request &first = server.requests().first();
    EXPECT_EQ(first.method, QByteArray("POST"));
    EXPECT_TRUE(first.body.isEmpty());
    EXPECT_EQ(first.target,
              page + u'?' +
                  QStringLiteral("&controllerid=&softwareversion=&modelnum=&firmware=&isconnected="
                                 "&isprobepinactive=&isprobepinopen=&osname=&loadfileresults=&datesent="));

    // After a run, the target carries the query built from that run's results.
    run();
    outcome = test->SendInfo();
    EXPECT_TRUE(outcome.sent);
    EXPECT_EQ(server.requests().last().target, page + u'?' + test->queryText());
    EXPECT_TRUE(test->queryText().startsWith(QStringLiteral("&controllerid=") + test->results().controllerid +
                                             QStringLiteral("&softwareversion=v2.1%20Build%2025%20f")));

    struct Case {
        const char *name;
        LocalHttpServer::Answer answer;
        const char *message;
    };
    // Each case sets a status and body: a reply not starting with 1, an empty reply, and a 500
    // error. Each must fail with its message prefix.
    const Case refused[] = {
        {"another answer",
         {200, "0 not today", {}, 0, false},
         "The diagnostic service did not accept the results"},
        {"an empty answer", {200, "", {}, 0, false}, "The diagnostic service did not accept the results"},
        {"an error", {500, "down", {}, 0, false}, "Could not send Diagnostic Results.  "},
    };
    for (const Case &c : refused) {
        SCOPED_TRACE(c.name);
        server.answer(page, c.answer);
        outcome = test->SendInfo();
        EXPECT_FALSE(outcome.sent);
        EXPECT_TRUE(outcome.message.startsWith(QString::fromLatin1(c.message)))
            << outcome.message.toStdString();
    }

    // With no service set, SendInfo reports that none is configured.
    client.setService(QString());
    outcome = test->SendInfo();
    EXPECT_FALSE(outcome.sent);
    EXPECT_TRUE(outcome.message.startsWith(
        QStringLiteral("No update service is configured, so the diagnostic results cannot be sent.")));
}

} // namespace
