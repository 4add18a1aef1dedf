#pragma once

// One run of the loaded job, from the Run click to its end, as named phases (RunPhase): Preparing
// (the zero, the touch plate, the job handed to the controller, the start question), Streaming
// with its Pausing/Paused/ToolChange turns, and the end. Each phase is a method of its own and
// every change of phase goes through enter(), so the status bar, the enables and the diagnostics
// that ask the phase see what the run does. A pause or a tool change still reaches the streaming
// loop as the command stack's soft stop; a hard stop or a lost connection ends the run.

#include "controller/RunPhase.h"
#include "core/GlobalObjects.h"
#include "job/JobResume.h"

#include <QString>

#include <optional>

class ControlPanelContext;
class TCommandState;
struct RunRecord;

class JobRun {
public:
    JobRun(ControlPanelContext &commands, RunRecord &record);
    JobRun(const JobRun &) = delete;
    JobRun &operator=(const JobRun &) = delete;

    // The whole run, as a command-stack task.
    void perform();
    // The status text while a run waits at a tool change or a program stop, and its prompt.
    static QString operatorStopText(const ControlPanelContext &c, const RunRecord &record, bool forPrompt);

private:
    // What may move once a run ends: back to the start (at a normal end, or when the operator says
    // so), or nothing at all (after a stop, a lost connection, or a cancel before anything moved).
    enum class AfterRun { MoveBack, StayPut };
    using ResumePlan = JobResume::ResumePlan;

    void enter(RunPhase phase);
    // Preparing: raises SoftStopException when the run ends before the job starts (a question
    // cancelled, a load that failed); `m_after` says whether anything may move back then.
    void prepare();
    // The controller is told to run; raises HardStopException when it refuses.
    void startStreaming();
    // Streaming until the job reaches its end, the pauses and tool changes included.
    void stream();
    // One turn of streaming: continues what was held and waits while the job runs.
    void streamUntilHeldOrEnded();
    // Pausing, then Paused or ToolChange until the operator's Continue; `state` is the run task's
    // own level of the command stack, which the pause and Continue address.
    void holdUntilContinue(TCommandState &state);
    void endedByTheController();
    // The end, whatever ended the run: the clock, the journal and the move back.
    void finish(AfterRun after);
    // The window stops showing the job as running before the operator is told why it ended.
    void showEnded();

    ControlPanelContext &m_commands;
    RunRecord &m_record;
    std::optional<ResumePlan> m_resume;
    AfterRun m_after = AfterRun::MoveBack;
    bool m_aAxisRun = false;
    bool m_noRouterControl = false;
    // The streaming loop's own state.
    bool m_streamStarted = false;
    bool m_operatorContinued = false;
    int m_toolChangeLine = -1;
    // Where the stream stopped for the tool change (reported coordinates): it goes on from there.
    TAxes m_toolChangeStop{};
    // Back over the stop point at the clearance height, the router on and up to speed, then down
    // to it, when the operator moved the machine during the tool change.
    void returnToToolChangeStop(bool routerOn);
    TAxes m_lastSeen{};
};
