/*
 * Checks how a job reaches the simulated controller. LoadGCodeToDLL runs on the command stack and
 * returns whether the job compiled; on success it clears the load prompt, records the temp file
 * and updates the view, and on failure it shows a dialog. LoadGCodeException lets stop exceptions
 * end a load quietly and passes other errors on. A compiler that cannot run sets AppMustClose. A
 * file refused through LoadGCodeFile reports its line and leaves no run file.
 */
#include "panel/ControlPanelCommands.h"
#include "core/CommandStack.h"
#include "core/Exceptions.h"
#include "settings/PreferencesObject.h"
#include "support/ProgramFixture.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class ControllerLoadTest : public ProgramFixture {
protected:
    // Each test passes the simulator's ini text, so a fault such as a crashing compiler can be set
    // for that test alone.
    void start(const QByteArray &simIni) { startProgram(simIni, {}, 50); }
};

TEST_F(ControllerLoadTest, AGoodFileIsCompiledAndTheRunNoLongerNeedsALoad) {
    start("");
    const QString job =
        writeJob(QStringLiteral("square.tap"),
                 "G21 G90\nG0 X0 Y0 Z5\nG1 Z-1 F600\nG1 X20\nG1 Y20\nG1 X0\nG1 Y0\nG0 Z5\nM30\n");
    // The view's file name is built from this name, not from the job's path.
    commands->GCodeFileName = QStringLiteral("square.tap");
    // Set beforehand so that a success is seen to clear it.
    commands->PromptToLoadFile = true;
    bool loaded = false;
    // The checks below read loaded straight after this call, so they rely on RunCommand having run
    // the lambda before it returns.
    commands->CommandStack->RunCommand([&] { loaded = commands->jobLoader().LoadGCodeToDLL(job); });
    EXPECT_TRUE(loaded);
    EXPECT_FALSE(commands->PromptToLoadFile);
    EXPECT_NE(commands->CommandStack->Status.MotionStreamIsLoaded, 0);
    EXPECT_EQ(commands->getPreferences().CurrentFileTemp, job);
    EXPECT_FALSE(view.waitingShown) << "the waiting window closes in every case";
    EXPECT_TRUE(view.fileLoaded);
    // The expected label uses the controller's own duration, so the test does not depend on the
    // estimate's value.
    const int seconds = commands->CommandStack->Status.MotionStreamJobDuration;
    EXPECT_EQ(view.fileName,
              QStringLiteral("File: square.tap") + TControlPanelCommands::FormatDuration(seconds));
}

// A started load that then fails to compile used to count as a success: the operator learned of
// it only when the run did nothing.
TEST_F(ControllerLoadTest, ACompileErrorIsReportedWithItsLineAndIsNoSuccess) {
    start("");
    const QString job = writeJob(QStringLiteral("broken.tap"), "G21\nG0 X0 Y0\nG1 X1.2.3 F100\nM30\n");
    commands->PromptToLoadFile = true;
    dialogs->expect(QStringLiteral("load error: "));
    // Starts true so that the check below proves the call really returned false.
    bool loaded = true;
    commands->CommandStack->RunCommand([&] { loaded = commands->jobLoader().LoadGCodeToDLL(job); });
    EXPECT_FALSE(loaded);
    EXPECT_TRUE(commands->PromptToLoadFile);
    ASSERT_FALSE(dialogs->shown().isEmpty());
    EXPECT_EQ(dialogs->shown().last(),
              QStringLiteral("load error: broken.tap cannot be run: line 3: \"X1.2.3\" is not a number"));
}

TEST_F(ControllerLoadTest, ACompilerThatCannotRunEndsTheProgramAfterTheRun) {
    // Under [Faults], Compiler=crash makes the simulated compiler fail to run at all, which is a
    // different case from a compile error.
    start("[Faults]\nCompiler=crash\n");
    const QString job = writeJob(QStringLiteral("any-job.tap"), "G0 X1\nM30\n");
    QString raised;
    commands->CommandStack->RunCommand([&] {
        // The exception is caught inside the lambda because it is raised on the command stack, not
        // here.
        try {
            commands->jobLoader().LoadGCodeToDLL(job);
        } catch (const Exception &e) {
            raised = e.message();
        }
    });
    EXPECT_TRUE(raised.startsWith(QStringLiteral("load error: "))) << raised.toStdString();
    EXPECT_TRUE(raised.contains(QStringLiteral("drovogcodecompiler")));
    EXPECT_TRUE(commands->AppMustClose);
    EXPECT_TRUE(raised.contains(QStringLiteral("Application Must Close to clear memory.")));
}

TEST_F(ControllerLoadTest, StopsDuringALoadEndItQuietly) {
    start("");
    // Each stop exception is handed over as a current exception pointer; none of them may escape.
    for (auto raise : std::initializer_list<std::function<void()>>{
             [] { throw SoftStopException(QStringLiteral("SoftStopException")); },
             [] { throw HardStopException(QStringLiteral("HardStopException")); },
             [] { throw QuitApplicationException(QStringLiteral("QuitApplicationException")); }}) {
        try {
            raise();
        } catch (...) {
            EXPECT_NO_THROW(commands->jobLoader().LoadGCodeException(std::current_exception(), true));
        }
    }
    // An ordinary error is rethrown, and unlike the compiler crash it leaves AppMustClose unset.
    try {
        throw Exception(QStringLiteral("Error in ProcessFile. bad"));
    } catch (...) {
        EXPECT_THROW(commands->jobLoader().LoadGCodeException(std::current_exception(), true), Exception);
        EXPECT_FALSE(commands->AppMustClose);
    }
}

} // namespace

namespace {
class LoadRefusalTest : public ProgramFixture {};
} // namespace

// A file the reader refuses is named with its line and what is wrong there, and the line is shown;
// the chain of levels the error passed stays in the log, not in front of the operator.
TEST_F(LoadRefusalTest, ARefusedFileNamesItsLineAndShowsIt) {
    startForJobs();
    const QString broken = writeJob(QStringLiteral("broken.tap"), "G21 G90\nG0 Z5\nG1 X5@ F300\nM30\n");
    try {
        commands->LoadGCodeFile(broken);
        ADD_FAILURE() << "the broken file was loaded";
    } catch (const Exception &e) {
        // The message gives only the file, the line and the bad word, without the levels the error
        // passed through.
        EXPECT_EQ(e.message().toStdString(), "broken.tap, line 3: 'X5@' is not a number");
    }
    EXPECT_EQ(view.loadFailure.toStdString(), "broken.tap, line 3: 'X5@' is not a number");
    ASSERT_FALSE(view.highlightedLines.isEmpty());
    // The highlighted line is 1-based and matches the line named in the message.
    EXPECT_EQ(view.highlightedLines.last(), 3);
    EXPECT_TRUE(commands->RunFileWithPath.isEmpty());
}
