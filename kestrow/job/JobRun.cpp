#include "job/JobRun.h"

#include "controller/ControlPanelContext.h"
#include "machine/TouchPlateProbe.h"
#include "machine/VirtualTableSetup.h"
#include "machine/MachineMotion.h"
#include "job/JobLoader.h"
#include "machine/RotaryAxis.h"
#include "job/RunRecord.h"
#include "machine/TouchPlateProbe.h"

#include "controller/ControlPanelView.h"
#include "controller/DrovoLink.h"
#include "controller/SleepInhibitor.h"
#include "core/CommandStack.h"
#include "core/CommandState.h"
#include "core/Dialogs.h"
#include "core/Exceptions.h"
#include "core/HandleEvents.h"
#include "gcode/ToolpathPreview.h"
#include "settings/PreferencesObject.h"

#include <QScopeGuard>

#include <cmath>
#include <utility>

namespace {

constexpr int32_t RouterOutputPin = ControlPanelContext::RouterOutputPin;

// How long the router is given to reach its speed before it goes back down into the work.
constexpr int RouterSpinUpMs = 1500;

const QString &disconnectedText() {
    static const QString text =
        QStringLiteral("Check the controller's power and USB cable; nothing moves until it is back.");
    return text;
}

// Sets a flag for one call and gives it back its value however the call ends.
class FlagForTheCall {
public:
    explicit FlagForTheCall(bool &flag)
        : m_flag(flag)
        , m_before(flag) {
        m_flag = true;
    }
    ~FlagForTheCall() { m_flag = m_before; }
    FlagForTheCall(const FlagForTheCall &) = delete;
    FlagForTheCall &operator=(const FlagForTheCall &) = delete;

private:
    bool &m_flag;
    bool m_before;
};

// Raised inside the run when the controller is gone: it ends the run with its own message.
class ConnectionLost : public Exception {
public:
    using Exception::Exception;
};

QString errorMessageOf(const TStatusStructure &status) {
    return QString::fromLocal8Bit(status.ErrorMessage,
                                  qstrnlen(status.ErrorMessage, sizeof status.ErrorMessage));
}

} // namespace

JobRun::JobRun(ControlPanelContext &commands, RunRecord &record)
    : m_commands(commands)
    , m_record(record) {}

void JobRun::enter(RunPhase phase) {
    m_commands.RunState = phase;
}

void JobRun::perform() {
    ControlPanelContext &c = m_commands;
    c.machineMotion().recomputeModeFlags();
    m_aAxisRun = c.AAxisOn;
    if (m_aAxisRun && !c.LineAAxis.ReadyToRun) {
        // The lathe end points are set up with the A-axis tools; without them nothing may turn.
        Dialogs::instance().tell(QStringLiteral("!AAxis is not Ready To Run. Set your points and try again!"),
                                 QStringLiteral("A Axis Warning"), DialogKind::Warning);
        return;
    }

    enter(RunPhase::Preparing);
    c.stoppedStatus.clear();
    c.RefreshStatusAndControls();
    // A run from a line takes its plan once; an ordinary run never sees it.
    m_resume = c.jobResume().takePlan();
    try {
        prepare();
        startStreaming();
        const KeepAwake awake(c.sleepInhibitor.get(), QStringLiteral("Running ") + c.GCodeFileName);
        c.jobResume().startJournal();
        stream();
    } catch (const ConnectionLost &) {
        // Told first, before anything else is asked; nothing is offered while the controller is gone.
        const QString where = QStringLiteral("at line %1 of %2")
                                  .arg(c.CommandStack->Status.MotionStreamLineNumber + 1)
                                  .arg(c.NumberOfGCodeLines);
        c.stoppedStatus = QStringLiteral("The connection to the controller was lost ") + where;
        showEnded();
        Dialogs::instance().tell(c.stoppedStatus + QStringLiteral(". ") + disconnectedText(),
                                 QStringLiteral("Connection lost"), DialogKind::Error);
        m_after = AfterRun::StayPut;
    } catch (const HardStopException &) {
        m_after = AfterRun::StayPut;
        if (jobStreamStarted(c.RunState) && c.stoppedStatus.isEmpty()) {
            c.stoppedStatus = QStringLiteral("Stopped at line %1 of %2")
                                  .arg(c.CommandStack->Status.MotionStreamLineNumber + 1)
                                  .arg(c.NumberOfGCodeLines);
            showEnded();
            Dialogs::instance().tell(
                c.stoppedStatus + QStringLiteral(". The bit may still be in the material: raise it with the "
                                                 "jog keys before moving. Nothing moves until you act."),
                QStringLiteral("Stopped"), DialogKind::Warning);
        }
    } catch (const SoftStopException &) {
        // A question answered with Cancel or a load that failed: the run never started.
    } catch (...) {
        // An error leaves the task; the operator still decides whether the machine moves back.
        c.view()->hideOperatorPrompt();
        finish(AfterRun::MoveBack);
        throw;
    }
    finish(m_after);
}

void JobRun::prepare() {
    ControlPanelContext &c = m_commands;
    // A job that cannot fit is refused before anything moves or the router starts.
    if (const QString problem = c.jobLoader().travelProblem(); !problem.isEmpty()) {
        c.stoppedStatus = QStringLiteral("Not started: ") + problem;
        Dialogs::instance().tell(
            QStringLiteral("The job was not started: ") + problem +
                QStringLiteral(". Set the zero where the job has room, or load one that fits."),
            QStringLiteral("Run refused"), DialogKind::Error);
        m_after = AfterRun::StayPut;
        throw SoftStopException(QStringLiteral("beyond the travel"));
    }
    const int safeAxis = c.machineMotion().getSafeAxis();
    ToolpathPreview *view = c.preview();
    const bool virtualFileLoaded = view != nullptr && c.virtualTableSetup().virtualTable.fileLoaded;

    // On the lathe the start is the probed ends' offset: no touch plate, no question about X and Y.
    // Every move the run makes on its own stays at the clearance height: the job's own moves take
    // the bit down.
    if (m_aAxisRun && !m_resume)
        c.machineMotion().MoveAboveAtClearance(c.runOffset);
    if (c.PromptToDetectTouchplate && !m_resume && !m_aAxisRun) {
        // A zero is still due: the touch plate sets Z, reusing what was set up, before anything moves.
        const FlagForTheCall reuseSetup(c.RunWithLastFivePoints);
        c.touchPlate().setTapOffPointToZero(safeAxis, TouchPlateProbe::ProbeDirection::Negative);
    }

    // The job is cut where its zero is. A router standing elsewhere in X or Y is asked about,
    // never taken silently: a clearance height must not become the job's Z zero.
    const TAxes current = c.CommandStack->getPosition();
    // A resume starts where the job stopped, not at its zero.
    const bool awayFromZero = !m_resume && !m_aAxisRun &&
                              (std::abs(current[0] - c.runOffset[0]) > ControlPanelContext::ZeroTolerance ||
                               std::abs(current[1] - c.runOffset[1]) > ControlPanelContext::ZeroTolerance);
    if (awayFromZero) {
        const DialogButton answer = Dialogs::instance().askWithLabels(
            QStringLiteral("The router is not at the job's zero. Move to the job zero, or use the current "
                           "position as the new zero?"),
            QStringLiteral("Confirm"), DialogKind::Confirmation,
            DialogButton::Yes | DialogButton::No | DialogButton::Cancel,
            {{DialogButton::Yes, QStringLiteral("Move")}, {DialogButton::No, QStringLiteral("Use here")}});
        if (answer == DialogButton::Cancel) {
            // Nothing has moved yet: nothing to move back either.
            m_after = AfterRun::StayPut;
            throw SoftStopException(QStringLiteral("cancelled"));
        }
        if (answer == DialogButton::No) {
            TAxes zero = c.runOffset;
            zero[0] = current[0];
            zero[1] = current[1];
            c.machineMotion().setOffset(zero);
        }
    }

    if (m_resume) {
        if (!c.jobLoader().LoadGCodeToDLL(m_resume->workingFile))
            throw SoftStopException(QStringLiteral("load failed"));
        c.jobResume().approachResumePoint(*m_resume);
    } else if (c.PromptToLoadFile || !c.jobLoader().loadedJob.controllerHolds(c.RunFileWithPath) ||
               !c.jobLoader().loadedJob.runFileMadeFrom(c.jobLoader().runFileRecipe()) ||
               (c.VirtualZeroOn && !virtualFileLoaded) ||
               (m_aAxisRun && c.RunFileWithPath != c.rotaryAxis().aAxisWorkingFile())) {
        const FlagForTheCall reuseSetup(c.RunWithLastFivePoints);
        // Read again: the picture and the line count must be of the file as it is now.
        c.jobLoader().LoadGCodeTask(c.GCodeFileNameWithPath);
        if (c.RunFileWithPath.isEmpty())
            throw SoftStopException(QStringLiteral("load failed"));
        // A virtual run whose corrected copy could not be made never falls back to the job as
        // it stands: that would cut at the uncorrected depth.
        if (c.VirtualZeroOn && c.RunFileWithPath != c.virtualTableSetup().virtualWorkingFile()) {
            Dialogs::instance().tell(
                QStringLiteral("The virtual table is not set up for ") + c.GCodeFileName +
                    QStringLiteral(", so the job was not started. Collect the points again, or untick "
                                   "Virtual to run the job as it is."),
                QStringLiteral("Virtual Warning"), DialogKind::Warning);
            m_after = AfterRun::StayPut;
            throw SoftStopException(QStringLiteral("virtual set-up incomplete"));
        }
        // A rotary job runs only as bent onto the lathe: the file as written would cut a flat
        // line along X, and a pass that failed part-way leaves no working file at all.
        if (m_aAxisRun && c.RunFileWithPath != c.rotaryAxis().aAxisWorkingFile()) {
            Dialogs::instance().tell(QStringLiteral("The A axis file for ") + c.GCodeFileName +
                                         QStringLiteral(" could not be made, so the job was not started."),
                                     QStringLiteral("A Axis Warning"), DialogKind::Warning);
            m_after = AfterRun::StayPut;
            throw SoftStopException(QStringLiteral("A-axis working file missing"));
        }
        c.machineMotion().MoveAboveAtClearance(c.runOffset);
        if (!c.jobLoader().LoadGCodeToDLL(c.RunFileWithPath))
            throw SoftStopException(QStringLiteral("load failed"));
    } else if (awayFromZero) {
        c.machineMotion().MoveAboveAtClearance(c.runOffset);
    }
    c.touchPlate().ResetProbePolarity();

    m_noRouterControl = c.WhatModelKind() == ModelNone;
    const QString question =
        m_noRouterControl
            ? QStringLiteral(
                  "Please Turn On The Router and make sure the Touch Plate is removed.  Then Press OK")
            : QStringLiteral("Press OK to Begin Program");
    if (Dialogs::instance().ask(question, QStringLiteral("Confirm"), DialogKind::Confirmation,
                                DialogButton::Ok | DialogButton::Cancel) != DialogButton::Ok) {
        throw SoftStopException(QStringLiteral("cancelled"));
    }
}

void JobRun::startStreaming() {
    ControlPanelContext &c = m_commands;
    m_record.runProgram = RunProgramText(m_resume ? m_resume->workingFile : c.RunFileWithPath);
    if (!m_noRouterControl)
        DrovoLink::setDigitalOutputPins(RouterOutputPin, RouterOutputPin);

    c.view()->moveCursorToPause();
    if (m_resume)
        c.jobResume().descendToResumePoint(*m_resume);
    m_record.RunStartLine = 0;
    m_streamStarted = false;
    m_operatorContinued = false;
    m_lastSeen = c.CommandStack->getPosition();
    if (DrovoLink::motionStreamStartRun() != 0) {
        // Refused before anything moved (a job beyond the travel, say): the controller says why.
        c.CommandStack->updateStatus();
        const TStatusStructure &status = c.CommandStack->Status;
        if (!m_noRouterControl)
            DrovoLink::setDigitalOutputPins(RouterOutputPin, 0);
        // A cable that came out is the reason, whatever the library's message says (often nothing).
        const QString reason = status.IsConnected == 0
                                   ? QStringLiteral("the connection to the controller was lost. Please check "
                                                    "CNC Pikora power and USB cable")
                                   : errorMessageOf(status);
        c.stoppedStatus = QStringLiteral("Not started: ") +
                          (reason.isEmpty() ? QStringLiteral("the controller refused the job") : reason);
        Dialogs::instance().tell(
            QStringLiteral("The controller refused to start ") + c.GCodeFileName + QStringLiteral(": ") +
                (reason.isEmpty() ? QStringLiteral("no reason given") : reason) + QStringLiteral("."),
            QStringLiteral("Run refused"), DialogKind::Error);
        throw HardStopException(QStringLiteral("refused"));
    }
    enter(RunPhase::Streaming);
    // The total time counts the job, not the questions or a start the controller refused.
    c.view()->restartJobStopwatch();
    m_record.jobClock.start(c.CommandStack->Status.MotionStreamJobDuration,
                            c.CommandStack->Status.TimeInMilliseconds);
}

void JobRun::stream() {
    // The run task's own level: pauses and continues address it.
    TCommandState &state = *m_commands.CommandStack->CommandState();
    m_toolChangeLine = -1;
    while (m_commands.RunState != RunPhase::Ending) {
        try {
            streamUntilHeldOrEnded();
        } catch (const SoftStopException &) {
            holdUntilContinue(state);
        }
    }
}

void JobRun::streamUntilHeldOrEnded() {
    ControlPanelContext &c = m_commands;
    TCommandStack &stack = *c.CommandStack;
    // A pause pressed while the machine moves between waits must not be lost.
    stack.PollStatus();
    const TAxes now = stack.getPosition();
    if (!c.machineMotion().sameSteps(now, m_lastSeen, 0.001, 3)) {
        m_lastSeen = now;
        return;
    }
    const TStatusStructure &status = stack.Status;
    if (status.IsConnected == 0)
        throw ConnectionLost(QStringLiteral("lost"));
    if (status.MotionStreamIsWaitingForToolChange != 0) {
        // Only the operator's Continue may end a tool change: a program that reaches its first M6
        // before this loop looked would otherwise run on with the wrong tool.
        if (!m_operatorContinued) {
            m_lastSeen = now;
            throw SoftStopException(QStringLiteral("SoftStopException"));
        }
        c.view()->hideOperatorPrompt();
        // The controller switched the router off for the change; it goes back on only when the
        // job had it on.
        const bool routerWasOn = m_record.runProgram.spindleOnBefore(m_toolChangeLine, true);
        if (routerWasOn && m_noRouterControl &&
            Dialogs::instance().ask(
                QStringLiteral("Switch the router on again, then press OK to go on with the job."),
                QStringLiteral("Confirm"), DialogKind::Confirmation,
                DialogButton::Ok | DialogButton::Cancel) != DialogButton::Ok) {
            m_operatorContinued = false;
            m_lastSeen = now;
            throw SoftStopException(QStringLiteral("SoftStopException"));
        }
        // The operator may have jogged away to change the bit, or touched the new one off: the
        // stream goes on only from its stop point, reached from above.
        if (!c.machineMotion().sameSteps(now, m_toolChangeStop, 0.5, 3))
            returnToToolChangeStop(routerWasOn && !m_noRouterControl);
        else if (routerWasOn && !m_noRouterControl)
            DrovoLink::setDigitalOutputPins(RouterOutputPin, RouterOutputPin);
        m_toolChangeLine = -1;
        DrovoLink::motionStreamContinueFromToolChange(0.0);
    } else if (status.MotionStreamIsRunInProgress != 0) {
        DrovoLink::motionStreamContinueFromPause(0.5);
    }
    m_operatorContinued = false;
    m_streamStarted = true;
    // The record still shows the wait just ended; judge the run by a fresh one.
    stack.PollStatus();
    stack.WaitWhile(TCommandStack::WhileRunInProgress);
    if (stack.Status.IsConnected == 0)
        throw ConnectionLost(QStringLiteral("lost"));
    if (stack.Status.MotionStreamIsWaitingForToolChange != 0) {
        m_lastSeen = stack.getPosition();
        throw SoftStopException(QStringLiteral("SoftStopException"));
    }
    m_streamStarted = false;
    if (stack.Status.ErrorNumber != 0)
        endedByTheController();
    enter(RunPhase::Ending);
    stack.updateStatus();
    handleEvents(3);
}

void JobRun::returnToToolChangeStop(bool routerOn) {
    ControlPanelContext &c = m_commands;
    MachineMotion &motion = c.machineMotion();
    motion.MoveAboveAtClearance(m_toolChangeStop);
    if (routerOn) {
        DrovoLink::setDigitalOutputPins(RouterOutputPin, RouterOutputPin);
        // Up to speed before it meets the work; a stop meanwhile ends the run as anywhere else.
        handleEvents(RouterSpinUpMs);
        c.CommandStack->PollStatus();
    }
    motion.CheckStepJog(2, -1);
    const double descent = c.JogVelocityPercentage / 100.0 * c.drovoConfiguration.Max3DVelocity / 4;
    motion.MoveToPositionWithDetails(descent, m_toolChangeStop, AxesMaskXYZ);
    motion.waitWhileMoving();
}

void JobRun::endedByTheController() {
    // The controller ended the job itself (a soft limit, say): not a normal end.
    ControlPanelContext &c = m_commands;
    const TStatusStructure &status = c.CommandStack->Status;
    c.stoppedStatus = QStringLiteral("Stopped by the controller at line %1 of %2: %3")
                          .arg(status.MotionStreamLineNumber + 1)
                          .arg(c.NumberOfGCodeLines)
                          .arg(errorMessageOf(status));
    showEnded();
    Dialogs::instance().tell(c.stoppedStatus + QStringLiteral(". Nothing moves until you act."),
                             QStringLiteral("Job stopped"), DialogKind::Error);
    throw HardStopException(QStringLiteral("controller stopped"));
}

void JobRun::holdUntilContinue(TCommandState &state) {
    // A pause from the operator or a tool change: bring the motion to rest and wait for Continue.
    ControlPanelContext &c = m_commands;
    TCommandStack &stack = *c.CommandStack;
    enter(RunPhase::Pausing);
    state.State = TCommandState::Stopping;
    if (stack.Status.IsMotionInProgress != 0) {
        if (m_streamStarted)
            DrovoLink::motionStreamPause(0.5);
        else
            DrovoLink::startDeceleration(DrovoLink::Retry::No);
        stack.WaitWhile(TCommandStack::WhileMotionInProgress);
        if (m_streamStarted) {
            m_lastSeen = stack.getPosition();
            m_streamStarted = false;
        }
    }
    if (stack.Status.IsConnected == 0)
        throw ConnectionLost(QStringLiteral("lost"));
    const bool toolChange = stack.Status.MotionStreamIsWaitingForToolChange != 0;
    if (toolChange) {
        m_toolChangeLine = stack.Status.MotionStreamLineNumber;
        m_toolChangeStop = stack.getPosition();
    }
    // The phase first: the prompt offers what the phase allows.
    enter(toolChange ? RunPhase::ToolChange : RunPhase::Paused);
    if (toolChange)
        c.view()->showOperatorPrompt(operatorStopText(c, m_record, true));
    state.State = TCommandState::Paused;
    c.view()->stopJobStopwatch();
    c.RefreshStatusAndControls();
    stack.WaitWhile(TCommandStack::WhilePaused);
    m_operatorContinued = true;
    enter(RunPhase::Streaming);
    state.State = TCommandState::Running;
    handleEvents(3);
}

void JobRun::showEnded() {
    ControlPanelView *view = m_commands.view();
    if (view == nullptr)
        return;
    view->hideOperatorPrompt();
    view->setStatusPanel(0, m_commands.stoppedStatus);
    view->setPauseContinueEnabled(false, false);
    view->stopJobStopwatch();
    view->showTimeLeft(QString());
}

void JobRun::finish(AfterRun after) {
    ControlPanelContext &c = m_commands;
    const auto idle = qScopeGuard([this] {
        enter(RunPhase::Idle);
        handleEvents(3);
    });
    c.view()->stopJobStopwatch();
    c.view()->showTimeLeft(QString());
    // A run that reached its end moves back without a question; any other is asked about.
    const bool reachedTheEnd = c.RunState == RunPhase::Ending;
    m_record.jobClock.stop();
    c.jobResume().endJournal();
    if (c.CommandStack->Status.IsConnected == 0)
        return;
    // Whatever the program said (M5, M2, M30 or nothing), the router stops with the run: a bit
    // still turning must never travel back over the work.
    if (!m_noRouterControl)
        DrovoLink::setDigitalOutputPins(RouterOutputPin, 0);
    // A stop means nothing moves until the operator acts.
    if (after == AfterRun::StayPut)
        return;
    // The park is over the job's start at the clearance height, never down at the job's zero: that
    // lies on (or in) the work.
    if (reachedTheEnd) {
        c.machineMotion().MoveAboveAtClearance(c.runOffset);
    } else if (Dialogs::instance().ask(QStringLiteral("Press OK to move back to start position"),
                                       QStringLiteral("Confirm"), DialogKind::Confirmation,
                                       DialogButton::Ok | DialogButton::Cancel) == DialogButton::Ok) {
        c.machineMotion().MoveAboveAtClearance(c.runOffset);
    }
}

QString JobRun::operatorStopText(const ControlPanelContext &c, const RunRecord &record, bool forPrompt) {
    const TStatusStructure &status = c.CommandStack->Status;
    const int line = status.MotionStreamLineNumber;
    const bool noRouterControl = c.WhatModelKind() == ModelNone;
    const std::optional<int> tool = record.runProgram.toolChangeOn(line);
    QString text;
    if (tool) {
        const int number = status.MotionStreamToolNumber > 0 ? status.MotionStreamToolNumber : *tool;
        text =
            QStringLiteral("Tool change: ") +
            (noRouterControl ? QStringLiteral("switch the router off, ") : QString()) +
            (number > 0 ? QStringLiteral("insert tool %1").arg(number) : QStringLiteral("change the tool")) +
            QStringLiteral(", then press Continue");
    } else {
        text = QStringLiteral("Program stop: ") +
               (noRouterControl ? QStringLiteral("switch the router off if you need to, ") : QString()) +
               QStringLiteral("press Continue to go on");
    }
    if (forPrompt)
        return text;
    return text + QStringLiteral(" (line %1 of %2)").arg(line + 1).arg(c.NumberOfGCodeLines);
}
