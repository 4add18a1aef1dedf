#pragma once

// Runs every machine operation as a task, nests tasks started while another waits, and turns stop
// and quit requests into exceptions that unwind the waiting task in its own context.

#include "core/CommandState.h"
#include "core/GlobalObjects.h"

#include "drovoApi.h"

#include <QString>

#include <array>
#include <functional>
#include <memory>

class CommandStackClient;

class TCommandStack {
public:
    static constexpr int MaxDepth = 10;

    enum SavedKind : int32_t {
        SavedNone = 0,
        SavedSoftStop = 1,
        SavedHardStop = 2,
        SavedQuit = 3,
        SavedOther = 4,
        SavedOtherTold = 5,
    };

    enum Condition : int32_t {
        WhileLoadInProgress = 0,
        WhileMotionInProgress = 1,
        WhilePaused = 2,
        WhileRunInProgress = 3,
        WhileApplicationRunning = 4,
        WhileScanInProgress = 5,
    };

    TCommandStack(std::function<void()> refreshStatusAndControls, CommandStackClient &client);
    ~TCommandStack();
    TCommandStack(const TCommandStack &) = delete;
    TCommandStack &operator=(const TCommandStack &) = delete;

    bool IsApplicationRunning = true;
    // The library writes into this record at every status read; it never moves while the stack lives.
    TStatusStructure Status{};
    int32_t CommandStateStackPointer = 0;
    int32_t ExceptionClassSavedDuringProcessMessages = SavedNone;
    QString ExceptionMessageSavedDuringProcessMessages;
    std::function<void()> RefreshStatusAndControls;
    bool stopMovement = false;

    void RunCommand(const std::function<void()> &task);
    void WaitWhile(int32_t condition);
    bool EvaluateCondition(int32_t condition) const;
    void updateStatus();
    // One status poll of a waiting task that is not inside WaitWhile: a stop saved by a task run
    // during the poll is raised here, as WaitWhile would, instead of being lost.
    void PollStatus();
    // Answers the events waiting now (a long computation's turn), then raises what a nested task
    // saved meanwhile, as WaitWhile does between its waits.
    void answerEvents();
    TAxes getPosition() const;

    TCommandState *CommandState();
    TCommandState *BottomCommandState();
    TCommandState *UnderCommandState();

    void RequestSoftStop();
    void RequestHardStop();
    void RequestQuitApplication();
    void HandleSoftStop();

private:
    void raiseSavedException();
    void HandleException(const QString &name);
    void SaveException(const QString &message, int32_t kind);
    void handleAtDepth(int32_t kind, const QString &name, const QString &message);
    int32_t resetController();

    CommandStackClient &m_client;
    // Slot 0 is never used: slots 1..10 belong to nesting depths 1..10.
    std::array<std::unique_ptr<TCommandState>, MaxDepth + 1> CommandStateStack;
};
