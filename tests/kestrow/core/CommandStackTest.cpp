/*
 * Tests TCommandStack, which runs each task in RunCommand at a new nesting level with its own
 * command state. An error or stop raised while the event loop processes a nested task is saved and
 * raised again at the waiting task's next WaitWhile poll. RecordingClient counts what the stack
 * asks of the controller and what it reports to the operator through taskFailed. Queued lambdas
 * invoked on qApp stand in for operator actions that arrive while a task waits.
 */
#include "core/CommandStack.h"

#include "core/CommandStackClient.h"
#include "core/Exceptions.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>

#include <gtest/gtest.h>

namespace {

// Records what the stack asks of the controller object.
class RecordingClient final : public CommandStackClient {
public:
    void RefreshPosition() override { ++refreshes; }
    void CncStopRouter() override { ++routerStops; }
    bool jobStreamStarted() const override { return streamStarted; }
    void PodLog(const QString &text) override { log.append(text); }
    int32_t readControllerStatus() override {
        ++statusReads;
        return 0;
    }
    int32_t resetController() override {
        ++resets;
        return 0;
    }
    int32_t startDeceleration() override {
        ++decelerations;
        return 0;
    }
    void disconnectController() override { ++disconnects; }
    void taskFailed(const QString &message) override { failures.append(message); }
    // Messages the stack reports to the operator, in order.
    QStringList failures;

    int statusReads = 0;
    int resets = 0;
    int decelerations = 0;
    int disconnects = 0;
    int refreshes = 0;
    int routerStops = 0;
    bool streamStarted = false;
    QStringList log;
};

class CommandStackTest : public ::testing::Test {
protected:
    RecordingClient client;
    int refreshCallbacks = 0;
    // Declared after client and refreshCallbacks, so both exist when the stack is built with
    // references to them.
    TCommandStack stack{[this] { ++refreshCallbacks; }, client};
};

// Each RunCommand raises CommandStateStackPointer by one, and its new level starts as Running.
// UnderCommandState is the level below the current one, and BottomCommandState is level 1, so at
// depth 2 the two are the same.
TEST_F(CommandStackTest, DepthAndStatesFollowNesting) {
    EXPECT_EQ(stack.CommandState(), nullptr);
    EXPECT_EQ(stack.BottomCommandState(), nullptr);
    stack.RunCommand([&] {
        EXPECT_EQ(stack.CommandStateStackPointer, 1);
        EXPECT_EQ(stack.UnderCommandState(), nullptr) << "no level under depth 1";
        stack.CommandState()->State = TCommandState::Paused;
        stack.RunCommand([&] {
            EXPECT_EQ(stack.CommandStateStackPointer, 2);
            EXPECT_EQ(stack.CommandState()->State, TCommandState::Running);
            ASSERT_NE(stack.UnderCommandState(), nullptr);
            EXPECT_EQ(stack.UnderCommandState()->State, TCommandState::Paused);
            EXPECT_EQ(stack.BottomCommandState(), stack.UnderCommandState());
        });
        EXPECT_EQ(stack.CommandStateStackPointer, 1);
    });
    EXPECT_EQ(stack.CommandStateStackPointer, 0);
}

// A failure resets the controller to a known state, but a refused file never reached it: the job it
// holds and its outputs stay; the operator is told either way.
TEST_F(CommandStackTest, AFailedTaskResetsTheControllerButARefusedFileDoesNot) {
    stack.Status.IsConnected = 1;
    stack.RunCommand([] { throw Exception(QStringLiteral("the move failed")); });
    EXPECT_EQ(client.resets, 1);
    stack.RunCommand([] { throw FileRefused(QStringLiteral("broken.tap, line 8: 'X5@' is not a number")); });
    // Still 1: the FileRefused task adds no reset, though its message is still reported.
    EXPECT_EQ(client.resets, 1);
    EXPECT_EQ(client.failures, QStringList({QStringLiteral("the move failed"),
                                            QStringLiteral("broken.tap, line 8: 'X5@' is not a number")}));
}

// The waiting task must learn of a stop at its own next poll, in its own context, not inside the
// nested task that requested it.
TEST_F(CommandStackTest, PauseSavedByNestedTaskIsRaisedAtNextWaitWhilePass) {
    client.streamStarted = true; // a loaded program runs: a soft stop becomes a pause
    bool nestedReturned = false;
    bool caughtInWaitingTask = false;
    int passesBeforeStop = 0;
    stack.RunCommand([&] {
        stack.CommandState()->State = TCommandState::Paused;
        try {
            // The nested request runs at depth 2 and must not throw out of RunCommand.
            stack.RunCommand([&] { stack.RequestSoftStop(); });
            nestedReturned = true;
            // The nested RunCommand kept the stop as a saved kind instead of throwing it into the
            // outer task.
            EXPECT_EQ(stack.ExceptionClassSavedDuringProcessMessages, TCommandStack::SavedSoftStop);
            // WaitWhile clears the saved kind at the start of each pass: a stop must be saved during
            // the pass to count, as when the operator presses Pause while the run waits.
            QMetaObject::invokeMethod(
                qApp, [&] { stack.RunCommand([&] { stack.RequestSoftStop(); }); }, Qt::QueuedConnection);
            ++passesBeforeStop;
            stack.WaitWhile(TCommandStack::WhilePaused);
        } catch (const SoftStopException &e) {
            caughtInWaitingTask = true;
            EXPECT_EQ(e.message(), QStringLiteral("SoftStopException"));
        }
    });
    EXPECT_TRUE(nestedReturned);
    EXPECT_TRUE(caughtInWaitingTask);
    // The saved stop ends the wait on its first entry, so the loop is left by the exception rather
    // than by the condition.
    EXPECT_EQ(passesBeforeStop, 1);
    EXPECT_TRUE(client.log.contains(QStringLiteral("saving exception: SoftStopException")));
    EXPECT_TRUE(client.log.contains(QStringLiteral("raising saved exception: SoftStopException")));
}

TEST_F(CommandStackTest, StopSavedBeforeWaitWhileIsNotRaised) {
    client.streamStarted = true;
    stack.RunCommand([&] {
        stack.RunCommand([&] { stack.RequestSoftStop(); });
        // Not paused: the loop condition is false at once, so nothing is raised.
        EXPECT_NO_THROW(stack.WaitWhile(TCommandStack::WhilePaused));
    });
}

// While stopMovement is set, a saved hard stop is raised as a SoftStopException, so the waiting
// task never sees the hard one.
TEST_F(CommandStackTest, HardStopSavedWhileStopMovementIsSetComesBackAsSoftStop) {
    bool soft = false;
    bool hard = false;
    stack.RunCommand([&] {
        stack.CommandState()->State = TCommandState::Paused;
        stack.stopMovement = true;
        QMetaObject::invokeMethod(
            qApp,
            [&] { stack.RunCommand([&] { throw HardStopException(QStringLiteral("HardStopException")); }); },
            Qt::QueuedConnection);
        try {
            stack.WaitWhile(TCommandStack::WhilePaused);
        } catch (const SoftStopException &) {
            soft = true;
        } catch (const HardStopException &) {
            hard = true;
        }
    });
    EXPECT_TRUE(soft);
    EXPECT_FALSE(hard);
}

TEST_F(CommandStackTest, SavedKindsBecomeTheirExceptions) {
    struct Case {
        const char *name;
        std::function<void()> nested;
        const char *expectedType;
        QString expectedMessage;
    };
    // A general Exception is raised with its message prefixed by "exception: ". The two stop kinds
    // and quit keep their own messages.
    const std::vector<Case> cases{
        {"hard stop", [] { throw HardStopException(QStringLiteral("HardStopException")); }, "hard",
         QStringLiteral("HardStopException")},
        {"quit", [] { throw QuitApplicationException(QStringLiteral("QuitApplicationException")); }, "quit",
         QStringLiteral("QuitApplicationException")},
        {"other error", [] { throw Exception(QStringLiteral("boom")); }, "general",
         QStringLiteral("exception: boom")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Set again for each case, since raising a quit clears it.
        stack.IsApplicationRunning = true;
        QString caughtType;
        QString caughtMessage;
        stack.RunCommand([&] {
            stack.CommandState()->State = TCommandState::Paused;
            QMetaObject::invokeMethod(
                qApp, [&] { stack.RunCommand(c.nested); }, Qt::QueuedConnection);
            try {
                stack.WaitWhile(TCommandStack::WhilePaused);
            } catch (const HardStopException &e) {
                caughtType = QStringLiteral("hard");
                caughtMessage = e.message();
                // Rethrown so that RunCommand at depth 1 must absorb it, which the depth check
                // below confirms.
                throw;
            } catch (const QuitApplicationException &e) {
                caughtType = QStringLiteral("quit");
                caughtMessage = e.message();
                throw;
            } catch (const Exception &e) {
                caughtType = QStringLiteral("general");
                caughtMessage = e.message();
                throw;
            }
        });
        EXPECT_EQ(caughtType.toStdString(), c.expectedType);
        EXPECT_EQ(caughtMessage, c.expectedMessage);
        EXPECT_EQ(stack.CommandStateStackPointer, 0) << "RunCommand must absorb every stop and error";
    }
}

// A quit that reaches depth 1 clears IsApplicationRunning, which turns WhileApplicationRunning
// false and logs the quit.
TEST_F(CommandStackTest, QuitHandledAtDepthOneEndsTheApplicationLoop) {
    stack.RunCommand([&] { stack.RequestQuitApplication(); });
    EXPECT_FALSE(stack.IsApplicationRunning);
    EXPECT_FALSE(stack.EvaluateCondition(TCommandStack::WhileApplicationRunning));
    EXPECT_TRUE(client.log.contains(QStringLiteral("Task except on QuitApplicationException")));
}

// Raised in the waiting task rather than at depth 1: the raise clears IsApplicationRunning and
// disconnects the controller before the task rethrows.
TEST_F(CommandStackTest, QuitSavedByNestedTaskStopsTheApplicationWhenRaised) {
    stack.RunCommand([&] {
        QMetaObject::invokeMethod(
            qApp, [&] { stack.RunCommand([&] { stack.RequestQuitApplication(); }); }, Qt::QueuedConnection);
        EXPECT_THROW(stack.WaitWhile(TCommandStack::WhileApplicationRunning), QuitApplicationException);
        EXPECT_FALSE(stack.IsApplicationRunning) << "the raise itself must end the application loop";
        EXPECT_EQ(client.disconnects, 1) << "a quit raised in the waiting task lets the controller go";
        throw QuitApplicationException(QStringLiteral("QuitApplicationException"));
    });
    EXPECT_FALSE(stack.IsApplicationRunning);
}

TEST_F(CommandStackTest, ConditionsOutsideTheTableReturnAtOnce) {
    // An unknown condition makes WaitWhile return without a single status poll, seen as an
    // unchanged refresh count.
    for (int32_t condition : {-1, 6, 42}) {
        SCOPED_TRACE(condition);
        const int before = client.refreshes;
        QElapsedTimer clock;
        clock.start();
        stack.WaitWhile(condition);
        EXPECT_EQ(client.refreshes, before) << "no status poll for an unknown condition";
    }
}

// The task would recurse 20 times, but the RunCommand past MaxDepth refuses before running it. It
// saves SavedOther with a message about nesting, so tasksRun stops at MaxDepth and every level
// still unwinds to 0.
TEST_F(CommandStackTest, EleventhNestingLevelIsRefusedBeforeItsTaskRuns) {
    int tasksRun = 0;
    int deepest = 0;
    std::function<void()> enter = [&] {
        ++tasksRun;
        deepest = std::max(deepest, stack.CommandStateStackPointer);
        if (tasksRun < 20)
            stack.RunCommand(enter);
    };
    stack.RunCommand(enter);
    EXPECT_EQ(tasksRun, TCommandStack::MaxDepth) << "the eleventh task must not run";
    EXPECT_EQ(deepest, TCommandStack::MaxDepth);
    EXPECT_EQ(stack.ExceptionClassSavedDuringProcessMessages, TCommandStack::SavedOther);
    EXPECT_TRUE(stack.ExceptionMessageSavedDuringProcessMessages.contains(QStringLiteral("nested")));
    EXPECT_EQ(stack.CommandStateStackPointer, 0);
}

// With no stream started, a soft stop sets stopMovement only and saves nothing to raise later.
TEST_F(CommandStackTest, SoftStopOutsideARunOnlyAsksMovementToStop) {
    client.streamStarted = false;
    stack.RunCommand([&] { stack.RequestSoftStop(); });
    EXPECT_TRUE(stack.stopMovement);
    EXPECT_EQ(stack.ExceptionClassSavedDuringProcessMessages, TCommandStack::SavedNone);
}

TEST_F(CommandStackTest, GeneralErrorAtDepthOneIsLoggedAndAbsorbed) {
    EXPECT_NO_THROW(stack.RunCommand([] { throw Exception(QStringLiteral("could not read")); }));
    EXPECT_TRUE(client.log.contains(QStringLiteral("Task except on Exception: could not read")));
    EXPECT_EQ(stack.CommandStateStackPointer, 0);
}

// An exception that is not one of the stack's own types leaves RunCommand, but the depth is still
// restored.
TEST_F(CommandStackTest, ForeignExceptionsPassOnAndStillUnwindTheDepth) {
    EXPECT_THROW(stack.RunCommand([] { throw 7; }), int);
    EXPECT_EQ(stack.CommandStateStackPointer, 0);
}

} // namespace

// A hard stop must reach the controller before it unwinds anything: reset first, then the router
// off, then a fresh status; a soft stop outside a run decelerates only when a wait notices it.
TEST_F(CommandStackTest, HardStopResetsTheControllerAndSwitchesTheRouterOff) {
    // The order is reset, then router stop, then status read. No deceleration is asked for a hard
    // stop.
    stack.RunCommand([&] { stack.RequestHardStop(); });
    EXPECT_EQ(client.resets, 1);
    EXPECT_EQ(client.routerStops, 1);
    EXPECT_GE(client.statusReads, 1);
    EXPECT_EQ(client.decelerations, 0);

    stack.RunCommand([&] {
        stack.RequestSoftStop();
        EXPECT_TRUE(stack.stopMovement);
        // HandleSoftStop is what turns the request into one deceleration call.
        stack.HandleSoftStop();
    });
    EXPECT_EQ(client.decelerations, 1);
    EXPECT_EQ(client.resets, 1) << "a soft stop never resets the controller";
}

// An error that leaves an operation used to be logged only: the operator saw nothing happen.
TEST_F(CommandStackTest, AnErrorLeavingAnOperationIsToldOnceAndAStopIsNot) {
    stack.RunCommand([] { throw Exception(QStringLiteral("The compiler could not be started.")); });
    stack.RunCommand([&] { stack.RequestSoftStop(); });
    stack.RunCommand([] { throw HardStopException(QStringLiteral("HardStopException")); });
    // A std::runtime_error is reported with its what() text, like the first Exception. The soft
    // and hard stops between them are not reported.
    stack.RunCommand([] { throw std::runtime_error("vector too long"); });
    EXPECT_EQ(client.failures, (QStringList{QStringLiteral("The compiler could not be started."),
                                            QStringLiteral("vector too long")}));
    // Nested: the waiting task gets it at its next poll, in its own context, and it is told there once.
    client.failures.clear();
    // Cleared so that the nested error below is not turned into a soft stop when it is raised.
    stack.stopMovement = false; // left by the soft stop above
    stack.RunCommand([&] {
        stack.CommandState()->State = TCommandState::Paused;
        QMetaObject::invokeMethod(
            qApp, [&] { stack.RunCommand([] { throw Exception(QStringLiteral("inner")); }); },
            Qt::QueuedConnection);
        stack.WaitWhile(TCommandStack::WhilePaused);
    });
    // Told once, with the prefixed message from the raise in the waiting task, not also from the
    // nested level.
    EXPECT_EQ(client.failures, QStringList{QStringLiteral("exception: inner")});
    // An error already shown to the operator unwinds without a second message.
    client.failures.clear();
    // ToldException unwinds like an error, but taskFailed is not called for it.
    stack.RunCommand([] { throw ToldException(QStringLiteral("shown")); });
    EXPECT_TRUE(client.failures.isEmpty());
}
