#include "app/ApplicationWindows.h"
#include "app/ControlPanelForm.h"
#include "controller/ControlPanelCommands.h"
#include "core/CommandStack.h"
#include "core/Exceptions.h"
#include "job/WaitingForm.h"
#include "settings/PreferencesObject.h"
#include "support/ScriptedDialogs.h"
#include "support/SimSettingsFile.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class ControllerLoadTest : public ::testing::Test {
protected:
    void start(const QByteArray &simIni)
    {
        sim = std::make_unique<SimSettingsFile>("[Time]\nScale=50\n" + simIni);
        TControlPanelForm::Options o;
        o.programsFolder = QStringLiteral(KESTROW_BIN_DIR "/");
        o.startupFolder = m_dir.path() + QLatin1Char('/');
        form = std::make_unique<TControlPanelForm>(o);
        windows = std::make_unique<TApplicationWindows>(form.get());
        form->attachWindows(windows.get());
        commands = form->commands();
    }
    void TearDown() override
    {
        windows.reset();
        form.reset();
        sim.reset();
    }
    QString writeJob(const QString &name, const QByteArray &text)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        return path;
    }

    ScriptedDialogsGuard dialogs;
    QTemporaryDir m_dir;
    std::unique_ptr<SimSettingsFile> sim;
    std::unique_ptr<TControlPanelForm> form;
    std::unique_ptr<TApplicationWindows> windows;
    TControlPanelCommands *commands = nullptr;
};

TEST_F(ControllerLoadTest, AGoodFileIsCompiledAndTheRunNoLongerNeedsALoad)
{
    start("");
    const QString job = writeJob(QStringLiteral("square.tap"),
                                 "G21 G90\nG0 X0 Y0 Z5\nG1 Z-1 F600\nG1 X20\nG1 Y20\nG1 X0\nG1 Y0\nG0 Z5\nM30\n");
    commands->GCodeFileName = QStringLiteral("square.tap");
    commands->PromptToLoadFile = true;
    bool loaded = false;
    commands->CommandStack->RunCommand([&] { loaded = commands->LoadGCodeToDLL(job); });
    EXPECT_TRUE(loaded);
    EXPECT_FALSE(commands->PromptToLoadFile);
    EXPECT_NE(commands->CommandStack->Status.MotionStreamIsLoaded, 0);
    EXPECT_EQ(commands->getPreferences().CurrentFileTemp, job);
    EXPECT_FALSE(windows->WaitingForm->isVisible()) << "the waiting window closes in every case";
    EXPECT_TRUE(form->FileIsLoaded);
    const int seconds = commands->CommandStack->Status.MotionStreamJobDuration;
    EXPECT_EQ(form->fileName(), QStringLiteral("File: square.tap") + TControlPanelCommands::FormatDuration(seconds));
}

// A started load that then fails to compile used to count as a success: the operator learned of
// it only when the run did nothing.
TEST_F(ControllerLoadTest, ACompileErrorIsReportedWithItsLineAndIsNoSuccess)
{
    start("");
    const QString job = writeJob(QStringLiteral("broken.tap"), "G21\nG0 X0 Y0\nG1 X1.2.3 F100\nM30\n");
    commands->PromptToLoadFile = true;
    dialogs->expect(QStringLiteral("load error: "));
    bool loaded = true;
    commands->CommandStack->RunCommand([&] { loaded = commands->LoadGCodeToDLL(job); });
    EXPECT_FALSE(loaded);
    EXPECT_TRUE(commands->PromptToLoadFile);
    ASSERT_FALSE(dialogs->shown().isEmpty());
    EXPECT_TRUE(dialogs->shown().last().contains(QStringLiteral("3"))) << dialogs->shown().last().toStdString();
}

TEST_F(ControllerLoadTest, ACompilerThatCannotRunEndsTheProgramAfterTheRun)
{
    start("[Faults]\nCompiler=crash\n");
    const QString job = writeJob(QStringLiteral("any-job.tap"), "G0 X1\nM30\n");
    QString raised;
    commands->CommandStack->RunCommand([&] {
        try {
            commands->LoadGCodeToDLL(job);
        } catch (const Exception &e) {
            raised = e.message();
        }
    });
    EXPECT_TRUE(raised.startsWith(QStringLiteral("load error: "))) << raised.toStdString();
    EXPECT_TRUE(raised.contains(QStringLiteral("drovogcodecompiler")));
    EXPECT_TRUE(commands->AppMustClose);
    EXPECT_TRUE(raised.contains(QStringLiteral("Application Must Close to clear memory.")));
}

TEST_F(ControllerLoadTest, StopsDuringALoadEndItQuietly)
{
    start("");
    for (auto raise : std::initializer_list<std::function<void()>>{
             [] { throw SoftStopException(QStringLiteral("SoftStopException")); },
             [] { throw HardStopException(QStringLiteral("HardStopException")); },
             [] { throw QuitApplicationException(QStringLiteral("QuitApplicationException")); }}) {
        try {
            raise();
        } catch (...) {
            EXPECT_NO_THROW(commands->LoadGCodeException(std::current_exception(), true));
        }
    }
    try {
        throw Exception(QStringLiteral("Error in ProcessFile. bad"));
    } catch (...) {
        EXPECT_THROW(commands->LoadGCodeException(std::current_exception(), true), Exception);
        EXPECT_FALSE(commands->AppMustClose);
    }
}

TEST(WaitingFormTest, ActivityBarWrapsAndRestartsWhenShown)
{
    TWaitingForm waiting;
    for (int i = 0; i < 100; ++i)
        waiting.advance();
    EXPECT_EQ(waiting.progress(), 100);
    waiting.advance();
    EXPECT_EQ(waiting.progress(), 0);
    waiting.advance();
    waiting.show();
    EXPECT_EQ(waiting.progress(), 0);
    EXPECT_EQ(waiting.windowTitle(), QStringLiteral("Waiting..."));
}

} // namespace
