/*
 * Tests start-up: the library version check, the text a later start hands to the running one, and
 * the hand-off both in process and between two real processes. Wrong-library and hung-instance
 * starts are covered with the real program run offscreen. Against the simulated controller, the
 * form's connection loop is tested: the unplugged-controller question, a controller plugged in
 * while that question is open, missing command-line and hand-off files, and the close question.
 * The scripted dialogs must see each expected question in order, with its given answer.
 */
#include "app/ApplicationWindows.h"
#include "app/ControlPanelForm.h"
#include "app/SingleInstance.h"
#include "app/StartUp.h"
#include "panel/ControlPanelCommands.h"
#include "core/CommandStack.h"
#include "support/HangGuard.h"
#include "support/ScriptedDialogs.h"
#include "support/SimSettingsFile.h"

#include <QElapsedTimer>
#include <QTimer>

#include "gcode/GCodeDockable.h"
#include "app/JogPanelForm.h"
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Full path of the built program. The location comes from the build-time folder macro.
const QString KestrowProgram = QStringLiteral(KESTROW_BIN_DIR "/kestrow");

// Only the exact version text passes, giving no message. A different last digit, another letter
// case, a trailing blank or an empty text each give a message that quotes the reported text in
// parentheses.
TEST(LibraryVersionTest, OnlyTheExactTextIsAccepted) {
    EXPECT_FALSE(checkLibraryVersion(QStringLiteral("drovoApi.dll 0.9.2065.0")).has_value());
    for (const QString &reported :
         {QStringLiteral("drovoApi.dll 0.9.2065.1"), QStringLiteral("DROVOAPI.DLL 0.9.2065.0"),
          QStringLiteral("drovoApi.dll 0.9.2065.0 "), QString()}) {
        SCOPED_TRACE(reported.toStdString());
        const auto message = checkLibraryVersion(reported);
        ASSERT_TRUE(message.has_value());
        EXPECT_EQ(*message, QStringLiteral("Wrong version of drovoApi.dll (") + reported +
                                QStringLiteral(") expecting drovoApi.dll 0.9.2065.0"));
    }
    // The simulated library reports the expected version unless its config says otherwise (see
    // WrongLibraryTest).
    EXPECT_EQ(reportedLibraryVersion(), QStringLiteral("drovoApi.dll 0.9.2065.0"));
}

// One blank goes before each argument and the results are joined: no arguments give an empty text,
// and {"/my", "job.tap"} gives " /my job.tap".
TEST(SingleInstanceTest, HandOffTextPrecedesEachArgumentWithOneBlank) {
    EXPECT_EQ(SingleInstance::handOffText({}), QString());
    EXPECT_EQ(SingleInstance::handOffText({QStringLiteral("a.tap")}), QStringLiteral(" a.tap"));
    EXPECT_EQ(SingleInstance::handOffText({QStringLiteral("/my"), QStringLiteral("job.tap")}),
              QStringLiteral(" /my job.tap"));
}

// Runs in this thread with a raw socket, using the four-byte length header and then the UTF-8
// payload.
TEST(SingleInstanceTest, InProcessHandOffIsAnsweredAndGivenToTheHandler) {
    const QString name = QStringLiteral("kestrow-test-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    SingleInstance first(name);
    QStringList received;
    ASSERT_TRUE(first.listen([&](const QString &text) { received.append(text); }));

    // A raw client, so this thread keeps serving the listener while it waits for the answer.
    QLocalSocket socket;
    socket.connectToServer(first.socketPath());
    ASSERT_TRUE(socket.waitForConnected(HangGuardMs));
    const QByteArray payload = QStringLiteral(" /tmp/with blank.tap").toUtf8();
    // Big-endian length with only the low byte set. That works because the 20-byte payload is
    // under 256 bytes.
    const char header[4] = {0, 0, 0, char(payload.size())};
    socket.write(header, 4);
    socket.write(payload);
    socket.flush();
    // The answer comes first. The handler then gets the text from the event loop, so the second
    // wait is needed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return socket.bytesAvailable() > 0; }, HangGuardMs)) << "hung";
    EXPECT_TRUE(QTest::qWaitFor([&] { return !received.isEmpty(); }, HangGuardMs)) << "hung";
    EXPECT_EQ(received, QStringList{QStringLiteral(" /tmp/with blank.tap")});
}

// Two real processes: this test plays the running instance, the kestrow program the later one.
// Each test has an instance group of its own, so parallel runs and a Kestrow in use do not meet.
class TwoProcessTest : public ::testing::Test {
protected:
    // The instance name goes in the environment, so `SingleInstance first;` with no name and the
    // spawned program both use this test's group.
    void SetUp() override {
        m_name = QStringLiteral("kestrow-test-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
        qputenv("KESTROW_INSTANCE_NAME", m_name.toUtf8());
        // One private runtime folder for both processes: this one runs with the tests' own
        // standard folders, the program with the real ones, and they must meet at one socket.
        m_savedRuntime = qgetenv("XDG_RUNTIME_DIR");
        // Both processes must find the socket in the same folder, so the runtime folder is pointed
        // at this test's temporary one.
        qputenv("XDG_RUNTIME_DIR", m_runtime.path().toUtf8());
    }
    // Puts the environment back as it was: a runtime folder that was unset is unset again rather
    // than set to empty.
    void TearDown() override {
        qunsetenv("KESTROW_INSTANCE_NAME");
        if (m_savedRuntime.isNull())
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", m_savedRuntime);
    }
    QString m_name;
    QTemporaryDir m_runtime;
    QByteArray m_savedRuntime;

    QProcess later;
    void startLater(const QStringList &arguments) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Offscreen platform, so the spawned program needs no display.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("KESTROW_INSTANCE_NAME"), m_name);
        later.setProcessEnvironment(env);
        later.start(KestrowProgram, arguments);
        ASSERT_TRUE(later.waitForStarted(HangGuardMs)) << later.errorString().toStdString();
    }
};

// The later program must hand "a.tap" over as " a.tap", end with code 0, and not report a timeout.
TEST_F(TwoProcessTest, LaterInstanceHandsItsFileOverAndEnds) {
    SingleInstance first;
    QStringList received;
    ASSERT_TRUE(first.listen([&](const QString &text) { received.append(text); }));

    startLater({QStringLiteral("a.tap")});
    // Polls until the child ends, up to the hang guard.
    ASSERT_TRUE(QTest::qWaitFor([&] { return later.state() == QProcess::NotRunning; }, HangGuardMs))
        << "hung";
    EXPECT_EQ(later.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(later.exitCode(), 0);
    EXPECT_EQ(received, QStringList{QStringLiteral(" a.tap")});
    // It ended because it had its answer, not because it gave up waiting for one.
    const QByteArray said = later.readAllStandardError();
    EXPECT_FALSE(said.contains("did not answer")) << said.toStdString();
}

TEST_F(TwoProcessTest, LaterInstanceGivesUpOnAHungFirstInstanceWithoutAWindow) {
    // A listener that accepts but never answers stands for a first instance that hangs.
    QLocalServer hung;
    // UserAccessOption limits the socket to this user, and the listener is made on the same path
    // the program will look at.
    hung.setSocketOptions(QLocalServer::UserAccessOption);
    // The listener accepts connections but never answers. The later instance waits, gives up, ends
    // with code 0 and names the file it could not hand over.
    ASSERT_TRUE(hung.listen(SingleInstance(m_name).socketPath()));
    QElapsedTimer clock;
    clock.start();
    startLater({QStringLiteral("b.tap")});
    ASSERT_TRUE(QTest::qWaitFor([&] { return later.state() == QProcess::NotRunning; }, HangGuardMs))
        << "hung";
    EXPECT_EQ(later.exitCode(), 0);
    // At least 4 s had to pass, so the program waited for its 5 s limit before giving up.
    EXPECT_GE(clock.elapsed(), 4000) << "it waited for the answer first";
    const QByteArray said = later.readAllStandardError();
    EXPECT_TRUE(said.contains("The running Kestrow did not answer within 5 s; it may not have opened: b.tap"))
        << said.toStdString();
    EXPECT_TRUE(hung.hasPendingConnections() || hung.isListening());
}

// The sim config reports a version that differs in its last digit. The program must print the
// message naming both versions.
TEST(WrongLibraryTest, StartStopsWithTheMessageNamingBothVersions) {
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("sim.ini"));
    QFile file(ini);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[Identity]\nVersionText=drovoApi.dll 0.9.2065.1\n");
    file.close();

    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("DROVO_SIM_CONFIG"), ini);
    process.setProcessEnvironment(env);
    process.start(KestrowProgram, {QStringLiteral("job.tap")});
    ASSERT_TRUE(process.waitForStarted(HangGuardMs));
    const QByteArray expected =
        "Wrong version of drovoApi.dll (drovoApi.dll 0.9.2065.1) expecting drovoApi.dll 0.9.2065.0";
    QByteArray errors;
    // `readAllStandardError` drains the pipe, so each poll appends to `errors` instead of reading
    // it again.
    const bool seen = QTest::qWaitFor(
        [&] {
            errors += process.readAllStandardError();
            return errors.contains(expected);
        },
        HangGuardMs);
    // The error box is modal; the process ends when it is closed. Nothing more to learn here.
    process.kill();
    process.waitForFinished(3000);
    EXPECT_TRUE(seen) << errors.toStdString();
}

// ---- the start-up connection loop, in process against the simulated controller ----

class StartUpConnectionTest : public ::testing::Test {
protected:
    // Programs come from the build folder and start-up files go to a fresh temporary folder per
    // test.
    TControlPanelForm::Options options() {
        TControlPanelForm::Options o;
        o.programsFolder = QStringLiteral(KESTROW_BIN_DIR "/");
        o.startupFolder = m_startup.path() + QLatin1Char('/');
        return o;
    }
    QTemporaryDir m_startup;
};

TEST_F(StartUpConnectionTest, ConnectsToAHealthyControllerWithoutAQuestion) {
    // The simulated controller's identity is serial 5123 and model 8303, read back as
    // ControllerID, Model and the model kind.
    SimSettingsFile sim("[Identity]\nSerialNumber=5123\nModelNumber=8303\n");
    ScriptedDialogsGuard dialogs;
    TControlPanelForm form(options());
    ASSERT_FALSE(form.commands()->quitApplication);
    EXPECT_EQ(form.commands()->ControllerID, QStringLiteral("5123"));
    EXPECT_EQ(form.commands()->Model, QStringLiteral("8303"));
    EXPECT_EQ(form.commands()->WhatModelKind(), Model8303);
    EXPECT_NE(form.commands()->CommandStack->Status.IsConnected, 0);
    ASSERT_NE(form.commands()->StatusTimer, nullptr);
    // Status is polled every 333 ms once connected.
    EXPECT_EQ(form.commands()->StatusTimer->interval(), 333);
    // The configuration went to the controller from the model's defaults.
    EXPECT_DOUBLE_EQ(form.commands()->drovoConfiguration.Max3DAcceleration, 250.0 * 0.9);
    EXPECT_EQ(form.statusPanel(0), QStringLiteral("Please Load File"));
}

TEST_F(StartUpConnectionTest, NoControllerRepeatsTheQuestionAndAbortEndsCleanly) {
    SimSettingsFile sim("[Machine]\nPlugged=0\n");
    ScriptedDialogsGuard dialogs;
    const QString question =
        QStringLiteral("Please Turn on the Controller, and connect it to the USB port on this PC!");
    // The question is expected three times: OK retries, OK again, then Abort. The form must quit
    // with no status timer.
    dialogs->expect(question, DialogButton::Ok)
        .expect(question, DialogButton::Ok)
        .expect(question, DialogButton::Abort);
    TControlPanelForm form(options());
    EXPECT_TRUE(form.commands()->quitApplication);
    EXPECT_EQ(form.commands()->StatusTimer, nullptr);
    // The other windows are still created, once each, in order.
    ApplicationWindows windows(&form);
    EXPECT_STREQ(ApplicationWindows::CreationOrder[0], "TPasswordForm");
    EXPECT_EQ(windows.GCode->objectName(), QStringLiteral("TfrmGCode"));
    EXPECT_EQ(windows.JogPanelForm->windowTitle(), QStringLiteral("Jog Panel"));
}

TEST_F(StartUpConnectionTest, ControllerPluggedInWhileTheQuestionIsOpenIsTaken) {
    SimSettingsFile sim("[Machine]\nPlugged=0\n");
    // The operator plugs the controller in, then answers OK.
    struct PlugInOnAnswer final : Dialogs {
        DialogButton ask(const QString &text, const QString &, DialogKind, DialogButtons) override {
            asked.append(text);
            drovoSimSetPlugged(1);
            return DialogButton::Ok;
        }
        QString openFile(const QString &, const QString &, const QString &) override { return {}; }
        QString saveFile(const QString &, const QString &, const QString &) override { return {}; }
        QStringList asked;
    };
    auto plug = std::make_unique<PlugInOnAnswer>();
    PlugInOnAnswer *plugRaw = plug.get();
    // `install` returns the dialogs in use before, which are restored once the form is gone.
    auto previous = Dialogs::install(std::move(plug));
    {
        TControlPanelForm form(options());
        EXPECT_FALSE(form.commands()->quitApplication);
        EXPECT_NE(form.commands()->CommandStack->Status.IsConnected, 0);
    }
    EXPECT_EQ(plugRaw->asked.size(), 1);
    Dialogs::install(std::move(previous));
}

TEST_F(StartUpConnectionTest, CommandLineFileThatDoesNotExistIsReported) {
    SimSettingsFile sim("");
    ScriptedDialogsGuard dialogs;
    // Unquoted pieces of a path with a blank are joined without the blank, so the file is not found.
    dialogs->expect(QStringLiteral("File /tmp/mynot-there.tap not found."));
    TControlPanelForm::Options o = options();
    // The command line gives two pieces. Joined with no blank they make "/tmp/mynot-there.tap",
    // which the message must name, and the form then sets LoadScriptPrompt.
    o.arguments = {QStringLiteral("/tmp/my"), QStringLiteral("not-there.tap")};
    TControlPanelForm form(o);
    EXPECT_TRUE(form.commands()->LoadScriptPrompt);
}

TEST_F(StartUpConnectionTest, HandOffOfAMissingFileWarnsWithItsTrimmedName) {
    SimSettingsFile sim("");
    ScriptedDialogsGuard dialogs;
    // An empty name says so once, instead of a "File [] not found!".
    dialogs->expect(QStringLiteral("No file name was given."), DialogButton::Ok,
                    QStringLiteral("/!\\ Warning"));
    dialogs->expect(QStringLiteral("File [a.tap] not found!"), DialogButton::Ok,
                    QStringLiteral("/!\\ Warning"));
    TControlPanelForm form(options());
    // An empty hand-off gives "No file name was given." The second hand-off has its leading blank
    // and the \r\n trimmed, so the warning names [a.tap].
    form.CheckMsg(QString());
    form.CheckMsg(QStringLiteral(" a.tap\r\n"));
}

} // namespace

namespace {
TEST_F(StartUpConnectionTest, ClosingAsksAndEndsTheCommandStackOnYes) {
    SimSettingsFile sim("");
    ScriptedDialogsGuard dialogs;
    TControlPanelForm form(options());
    const QString question = QStringLiteral("Are you sure you want to close the CNC Pikora Control Panel?");
    // Answering No keeps the form open and the command stack running. Yes closes the form and
    // stops the stack.
    dialogs->expect(question, DialogButton::No, QStringLiteral("Close Control Panel?"));
    EXPECT_FALSE(form.close());
    EXPECT_TRUE(form.commands()->CommandStack->IsApplicationRunning);
    dialogs->expect(question, DialogButton::Yes);
    EXPECT_TRUE(form.close());
    EXPECT_FALSE(form.commands()->CommandStack->IsApplicationRunning);
    // The simulated controller's output pins must also show the router off once closing is done.
    EXPECT_EQ(drovoSimOutputPins() & 32, 0) << "the router is off after closing";
}
} // namespace
