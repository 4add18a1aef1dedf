/*
 * Runs each operation as a task on a numbered nesting level and catches what it throws. At depth 1
 * a failure resets the controller, stops the router and, for plain errors, tells the operator
 * through the client. At deeper levels the failure is saved instead. A waiting task goes through
 * WaitWhile, PollStatus or answerEvents: these pump events, where nested tasks may run and save
 * failures, and then rethrow the saved failure in the waiting task's own context. A soft stop
 * before the job stream starts is only flagged, and the waiting loop turns it into a deceleration.
 */
#include "core/CommandStack.h"

#include "core/CommandStackClient.h"
#include "core/Exceptions.h"
#include "core/HandleEvents.h"

#include <QScopeGuard>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcCore, "kestrow.core")

TCommandStack::TCommandStack(std::function<void()> refreshStatusAndControls, CommandStackClient &client)
    : RefreshStatusAndControls(std::move(refreshStatusAndControls))
    , m_client(client) {
    // Every slot, including the unused slot 0, is filled once here, so each state object is reused
    // by every later task at its depth.
    for (auto &state : CommandStateStack)
        state = std::make_unique<TCommandState>();
}

TCommandStack::~TCommandStack() = default;

void TCommandStack::RunCommand(const std::function<void()> &task) {
    // Depths count from 1, so at depth 10 another task would need slot 11, which the array lacks.
    if (CommandStateStackPointer >= MaxDepth) {
        // One more level than the stack holds: refuse before the task runs, and let the waiting task
        // below learn of it the same way it learns of any failure of a nested task.
        const QString message =
            QStringLiteral("Too many nested operations (more than %1); the last one was not run.")
                .arg(MaxDepth);
        qCWarning(lcCore) << message;
        SaveException(message, SavedOther);
        return;
    }

    ++CommandStateStackPointer;
    // The slot is reused, so whatever state an earlier task left at this depth is put back to
    // Running.
    CommandStateStack[CommandStateStackPointer]->State = TCommandState::Running;
    // The guard lowers the depth after the catch handlers finish, so the handlers below still see
    // this task's own depth, and the depth drops however the task leaves.
    const auto back = qScopeGuard([this] { --CommandStateStackPointer; });

    try {
        task();
    } catch (const SoftStopException &e) {
        handleAtDepth(SavedSoftStop, QStringLiteral("SoftStopException"), e.message());
        updateStatus();
    } catch (const HardStopException &e) {
        handleAtDepth(SavedHardStop, QStringLiteral("HardStopException"), e.message());
        updateStatus();
    } catch (const QuitApplicationException &e) {
        handleAtDepth(SavedQuit, QStringLiteral("QuitApplicationException"), e.message());
        // Only the outermost level ends the application loop here; deeper, the quit is saved, and
        // raiseSavedException ends the loop in the waiting task.
        if (CommandStateStackPointer == 1)
            IsApplicationRunning = false;
    } catch (const FileRefused &e) {
        // The machine is in no state a reset would mend: the job on it and its outputs stay.
        if (CommandStateStackPointer == 1)
            m_client.taskFailed(e.message());
        else
            SaveException(e.message(), SavedOther);
    } catch (const ToldException &e) {
        // Already told: at depth 1 the controller is still reset, but taskFailed is skipped
        // because the kind is not SavedOther.
        handleAtDepth(SavedOtherTold, QStringLiteral("Exception: ") + e.message(), e.message());
        updateStatus();
    } catch (const Exception &e) {
        handleAtDepth(SavedOther, QStringLiteral("Exception: ") + e.message(), e.message());
        updateStatus();
    } catch (const std::exception &e) {
        // Library and standard-library failures are ordinary errors too: an operator's program
        // must not end because a container or a conversion threw.
        const QString message = QString::fromLocal8Bit(e.what());
        handleAtDepth(SavedOther, QStringLiteral("Exception: ") + message, message);
        updateStatus();
    }
}

void TCommandStack::handleAtDepth(int32_t kind, const QString &name, const QString &message) {
    // Depth 1 has no task waiting above it, so the failure is handled now. Deeper, it is saved for
    // the waiting task to raise; only one is kept, so a later save replaces an earlier one.
    if (CommandStateStackPointer == 1) {
        HandleException(name);
        // Stops are the operator's own doing; an error is news to the operator and is told once.
        if (kind == SavedOther)
            m_client.taskFailed(message);
    } else
        SaveException(message, kind);
}

int32_t TCommandStack::resetController() {
    return m_client.resetController();
}

void TCommandStack::HandleException(const QString &name) {
    m_client.PodLog(QStringLiteral("Task except on ") + name);
    // IsConnected comes from the last status read; when the reset is refused, the router stop and
    // the status read are skipped.
    if (Status.IsConnected != 0 && resetController() == 0) {
        m_client.CncStopRouter();
        updateStatus();
    }
}

void TCommandStack::SaveException(const QString &message, int32_t kind) {
    ExceptionMessageSavedDuringProcessMessages = message;
    ExceptionClassSavedDuringProcessMessages = kind;
    m_client.PodLog(QStringLiteral("saving exception: ") + message);
}

bool TCommandStack::EvaluateCondition(int32_t condition) const {
    switch (condition) {
    case WhileLoadInProgress:
        return Status.MotionStreamIsLoadInProgress != 0;
    case WhileMotionInProgress:
        return Status.IsMotionInProgress != 0;
    case WhilePaused: {
        const auto *state = const_cast<TCommandStack *>(this)->CommandState();
        return state != nullptr && state->State == TCommandState::Paused;
    }
    case WhileRunInProgress:
        // A run waiting at a tool change counts as not running, so a wait on the run returns at
        // the tool change.
        return Status.MotionStreamIsRunInProgress != 0 && Status.MotionStreamIsWaitingForToolChange == 0;
    case WhileApplicationRunning:
        return IsApplicationRunning;
    case WhileScanInProgress:
        return Status.IsScanInProgress != 0;
    // An unknown condition is false, so WaitWhile returns at once.
    default:
        return false;
    }
}

void TCommandStack::WaitWhile(int32_t condition) {
    while (EvaluateCondition(condition)) {
        // Cleared before each pump, so only a failure saved during this pass is raised.
        ExceptionClassSavedDuringProcessMessages = SavedNone;
        handleEvents(8);
        updateStatus();
        // A soft stop flagged before the job stream started becomes a deceleration of the direct
        // motion here.
        if (stopMovement)
            HandleSoftStop();

        // The stop flag alone raises nothing here, because a SavedNone kind returns at once; the
        // flag only turns a saved failure into a soft stop.
        raiseSavedException();
    }
}

void TCommandStack::answerEvents() {
    ExceptionClassSavedDuringProcessMessages = SavedNone;
    handleEvents(0);
    raiseSavedException();
}

void TCommandStack::PollStatus() {
    ExceptionClassSavedDuringProcessMessages = SavedNone;
    updateStatus();
    raiseSavedException();
}

void TCommandStack::raiseSavedException() {
    const int32_t kind = ExceptionClassSavedDuringProcessMessages;
    if (kind == SavedNone)
        return;
    // Cleared before the throw, so the next wait does not raise the same failure again.
    ExceptionClassSavedDuringProcessMessages = SavedNone;
    const QString message = ExceptionMessageSavedDuringProcessMessages;
    // A pending stop flag outranks every saved kind: a saved hard stop with stopMovement set is
    // thrown as a soft stop.
    if (kind == SavedSoftStop || stopMovement) {
        m_client.PodLog(QStringLiteral("raising saved exception: ") + message);
        throw SoftStopException(message);
    }
    if (kind == SavedHardStop) {
        m_client.PodLog(QStringLiteral("raising saved exception: ") + message);
        throw HardStopException(message);
    }
    // A quit saved by a nested task ends the loop and drops the connection here, before the throw
    // unwinds the waiting task.
    if (kind == SavedQuit) {
        IsApplicationRunning = false;
        m_client.disconnectController();
        m_client.PodLog(QStringLiteral("raising saved exception: ") + message);
        throw QuitApplicationException(message);
    }
    if (kind == SavedOtherTold) {
        m_client.PodLog(QStringLiteral("raising saved exception: ") + message);
        throw ToldException(message);
    }
    // Every other kind becomes a plain Exception; if the waiting task runs at depth 1, its
    // RunCommand then tells the operator.
    const QString text = QStringLiteral("exception: ") + message;
    m_client.PodLog(QStringLiteral("raising saved exception: ") + text);
    throw Exception(text);
}

void TCommandStack::updateStatus() {
    m_client.readControllerStatus();
    // Events are pumped between the read and the redraw, so nested tasks can run here too.
    // updateStatus raises nothing itself, which is why PollStatus follows it with
    // raiseSavedException.
    handleEvents(3);
    m_client.RefreshPosition();
}

TAxes TCommandStack::getPosition() const {
    return {Status.Position[0], Status.Position[1], Status.Position[2], Status.Position[3]};
}

TCommandState *TCommandStack::CommandState() {
    // Depth 0 means no task runs, so the result is nullptr and never the unused slot 0.
    return CommandStateStackPointer > 0 ? CommandStateStack[CommandStateStackPointer].get() : nullptr;
}

TCommandState *TCommandStack::BottomCommandState() {
    return CommandStateStackPointer > 0 ? CommandStateStack[1].get() : nullptr;
}

TCommandState *TCommandStack::UnderCommandState() {
    // The level one shallower than the current one, that is, the task waiting for this one;
    // nullptr at depth 0 or 1.
    return CommandStateStackPointer >= 2 ? CommandStateStack[CommandStateStackPointer - 1].get() : nullptr;
}

void TCommandStack::RequestSoftStop() {
    // Once the job stream has started, the stop is thrown at once as a pause; before that it is
    // only flagged for WaitWhile.
    if (m_client.jobStreamStarted())
        throw SoftStopException(QStringLiteral("SoftStopException"));
    stopMovement = true;
}

void TCommandStack::RequestHardStop() {
    // The exception is thrown whether or not the reset succeeded; only the router stop and the
    // status read depend on it.
    if (resetController() == 0) {
        m_client.CncStopRouter();
        updateStatus();
    }
    throw HardStopException(QStringLiteral("HardStopException"));
}

void TCommandStack::RequestQuitApplication() {
    throw QuitApplicationException(QStringLiteral("QuitApplicationException"));
}

void TCommandStack::HandleSoftStop() {
    int32_t result = -1;
    try {
        result = m_client.startDeceleration();
    } catch (...) {
        throw Exception(QStringLiteral("SoftStopException"));
    }
    // A result of -1, which is also the starting value, leaves the state as it was; any other
    // code, even a failure code, marks the current level Decelerating.
    if (result != -1 && CommandState() != nullptr)
        CommandState()->State = TCommandState::Decelerating;
}
