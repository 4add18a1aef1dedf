// Running a job on the controller: the run task and what reaches it while it waits — pause,
// continue, tool changes, stops — plus the router output and the feed-rate override.

#include "controller/ControlPanelCommands.h"

#include "controller/ControlPanelView.h"
#include "controller/DrovoLink.h"
#include "controller/SleepInhibitor.h"
#include "core/CommandStack.h"
#include "core/Dialogs.h"
#include "core/Exceptions.h"
#include "core/HandleEvents.h"
#include "gcode/ToolpathPreview.h"
#include "settings/PreferencesObject.h"

#include <QCoreApplication>
#include <QScopeGuard>

#include <cmath>

void TControlPanelCommands::PerformPause() {
    if (m_view) {
        m_view->moveCursorToContinue();
        m_view->stopJobStopwatch();
    }
    CommandStack->RunCommand([this] { CommandStack->RequestSoftStop(); });
}

void TControlPanelCommands::ContinueButtonClickTask() {
    if (m_view)
        m_view->moveCursorToPause();
    CommandStack->updateStatus();
    handleEvents(3);
    if (m_view)
        m_view->startJobStopwatch();
    TCommandState *paused = CommandStack->UnderCommandState();
    if (paused != nullptr && paused->State == TCommandState::Paused)
        paused->State = TCommandState::ContinueRequested;
}

void TControlPanelCommands::PerformStop() {
    StopTouchPlate = true;
    // A stop during a load ends the load too: the operator asked for everything to stop.
    m_loadStopRequested = LoadInProgress;
    CommandStack->RunCommand([this] { CommandStack->RequestHardStop(); });
}

void TControlPanelCommands::CncEStop() {
    PerformStop();
}

bool TControlPanelCommands::setStopMode() {
    return DrovoLink::setStopModeNone(DrovoLink::Retry::Once, DrovoLink::Pump::Yes) != -1;
}

bool TControlPanelCommands::setStopMode(const std::array<int32_t, 6> &stopMasks) {
    return DrovoLink::setStopMode(stopMasks) != -1;
}

int32_t TControlPanelCommands::setFeedRateOverride(int32_t percent) {
    // The label shows the controller's own word, refreshed from every status read.
    return DrovoLink::setFeedRateOverride(percent);
}

int32_t TControlPanelCommands::setFeedRateOverride() {
    return setFeedRateOverride(m_view ? m_view->feedRateSetting() : FullFeedRatePercent);
}

void TControlPanelCommands::AdjustFeedRateOverrideDec() {
    if (m_view)
        m_view->setFeedRateSetting(m_view->feedRateSetting() - 1);
    setFeedRateOverride();
}

void TControlPanelCommands::AdjustFeedRateOverrideInc() {
    if (m_view)
        m_view->setFeedRateSetting(m_view->feedRateSetting() + 1);
    setFeedRateOverride();
}

namespace {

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

} // namespace

QString TControlPanelCommands::operatorStopText(bool forPrompt) const {
    const TStatusStructure &status = CommandStack->Status;
    const int line = status.MotionStreamLineNumber;
    const bool noRouterControl = WhatModelKind() == ModelNone;
    const std::optional<int> tool = runProgram.toolChangeOn(line);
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
    return text + QStringLiteral(" (line %1 of %2)").arg(line + 1).arg(NumberOfGCodeLines);
}

void TControlPanelCommands::PerformRun() {
    recomputeModeFlags();
    const bool aAxisRun = AAxisOn;
    if (aAxisRun && !LineAAxis.ReadyToRun) {
        // The lathe end points are set up with the A-axis tools; without them nothing may turn.
        Dialogs::instance().tell(QStringLiteral("!AAxis is not Ready To Run. Set your points and try again!"),
                                 QStringLiteral("A Axis Warning"), DialogKind::Warning);
        return;
    }

    RunState = RunPhase::Preparing;
    stoppedStatus.clear();
    RefreshStatusAndControls();
    AfterRun after = AfterRun::MoveBack;
    // A run from a line takes its plan once; an ordinary run never sees it.
    const std::optional<ResumePlan> resume = std::exchange(m_resume, std::nullopt);
    try {
        const int safeAxis = getSafeAxis();
        ToolpathPreview *view = preview();
        const bool virtualFileLoaded = view != nullptr && view->VirtualFileLoaded;

        // On the lathe the start is the probed ends' offset: no touch plate, no question about X and Y.
        if (aAxisRun && !resume)
            MoveToPosition(runOffset);
        if (PromptToDetectTouchplate && !resume && !aAxisRun) {
            // A zero is still due: the touch plate sets Z, reusing what was set up, before anything moves.
            const FlagForTheCall reuseSetup(RunWithLastFivePoints);
            setTapOffPointToZero(safeAxis, ProbeDirection::Negative);
        }

        // The job is cut where its zero is. A router standing elsewhere in X or Y is asked about,
        // never taken silently: a clearance height must not become the job's Z zero.
        TAxes current = CommandStack->getPosition();
        // A resume starts where the job stopped, not at its zero.
        const bool awayFromZero = !resume && !aAxisRun &&
                                  (std::abs(current[0] - runOffset[0]) > ZeroTolerance ||
                                   std::abs(current[1] - runOffset[1]) > ZeroTolerance);
        if (awayFromZero) {
            const DialogButton answer = Dialogs::instance().askWithLabels(
                QStringLiteral(
                    "The router is not at the job's zero. Move to the job zero, or use the current "
                    "position as the new zero?"),
                QStringLiteral("Confirm"), DialogKind::Confirmation,
                DialogButton::Yes | DialogButton::No | DialogButton::Cancel,
                {{DialogButton::Yes, QStringLiteral("Move")},
                 {DialogButton::No, QStringLiteral("Use here")}});
            if (answer == DialogButton::Cancel) {
                // Nothing has moved yet: nothing to move back either.
                after = AfterRun::StayPut;
                throw SoftStopException(QStringLiteral("cancelled"));
            }
            if (answer == DialogButton::No) {
                TAxes zero = runOffset;
                zero[0] = current[0];
                zero[1] = current[1];
                setOffset(zero);
            }
        }

        if (resume) {
            if (!LoadGCodeToDLL(resume->workingFile))
                throw SoftStopException(QStringLiteral("load failed"));
            approachResumePoint(*resume);
        } else if (PromptToLoadFile || !controllerHolds(RunFileWithPath) ||
                   !loadedJob.runFileMadeFrom(runFileRecipe()) || (VirtualZeroOn && !virtualFileLoaded) ||
                   (aAxisRun && RunFileWithPath != aAxisWorkingFile())) {
            const FlagForTheCall reuseSetup(RunWithLastFivePoints);
            // Read again: the picture and the line count must be of the file as it is now.
            LoadGCodeTask(GCodeFileNameWithPath);
            if (RunFileWithPath.isEmpty())
                throw SoftStopException(QStringLiteral("load failed"));
            // A virtual run whose corrected copy could not be made never falls back to the job as
            // it stands: that would cut at the uncorrected depth.
            if (VirtualZeroOn && RunFileWithPath != virtualWorkingFile()) {
                Dialogs::instance().tell(
                    QStringLiteral("The virtual table is not set up for ") + GCodeFileName +
                        QStringLiteral(", so the job was not started. Collect the points again, or untick "
                                       "Virtual to run the job as it is."),
                    QStringLiteral("Virtual Warning"), DialogKind::Warning);
                after = AfterRun::StayPut;
                throw SoftStopException(QStringLiteral("virtual set-up incomplete"));
            }
            // A rotary job runs only as bent onto the lathe: the file as written would cut a flat
            // line along X, and a pass that failed part-way leaves no working file at all.
            if (aAxisRun && RunFileWithPath != aAxisWorkingFile()) {
                Dialogs::instance().tell(
                    QStringLiteral("The A axis file for ") + GCodeFileName +
                        QStringLiteral(" could not be made, so the job was not started."),
                    QStringLiteral("A Axis Warning"), DialogKind::Warning);
                after = AfterRun::StayPut;
                throw SoftStopException(QStringLiteral("A-axis working file missing"));
            }
            MoveToPosition(runOffset);
            if (!LoadGCodeToDLL(RunFileWithPath))
                throw SoftStopException(QStringLiteral("load failed"));
        } else if (awayFromZero) {
            MoveToPosition(runOffset);
        }
        ResetProbePolarity();

        const bool noRouterControl = WhatModelKind() == ModelNone;
        const QString question =
            noRouterControl
                ? QStringLiteral(
                      "Please Turn On The Router and make sure the Touch Plate is removed.  Then Press OK")
                : QStringLiteral("Press OK to Begin Program");
        if (Dialogs::instance().ask(question, QStringLiteral("Confirm"), DialogKind::Confirmation,
                                    DialogButton::Ok | DialogButton::Cancel) != DialogButton::Ok) {
            throw SoftStopException(QStringLiteral("cancelled"));
        }
        runProgram = RunProgramText(resume ? resume->workingFile : RunFileWithPath);
        if (!noRouterControl)
            DrovoLink::setDigitalOutputPins(RouterOutputPin, RouterOutputPin);

        if (m_view) {
            m_view->restartJobStopwatch();
            m_view->moveCursorToPause();
        }
        if (resume)
            descendToResumePoint(*resume);
        RunStartLine = 0;
        bool streamStarted = false;
        bool operatorContinued = false;
        TAxes lastSeen = CommandStack->getPosition();
        if (DrovoLink::motionStreamStartRun() != 0) {
            // Refused before anything moved (a job beyond the travel, say): the controller says why.
            CommandStack->updateStatus();
            const TStatusStructure &status = CommandStack->Status;
            if (!noRouterControl)
                DrovoLink::setDigitalOutputPins(RouterOutputPin, 0);
            // A cable that came out is the reason, whatever the library's message says (often nothing).
            const QString reason =
                status.IsConnected == 0
                    ? QStringLiteral(
                          "the connection to the controller was lost. Please check CNC Pikora power "
                          "and USB cable")
                    : QString::fromLocal8Bit(status.ErrorMessage,
                                             qstrnlen(status.ErrorMessage, sizeof status.ErrorMessage));
            stoppedStatus = QStringLiteral("Not started: ") +
                            (reason.isEmpty() ? QStringLiteral("the controller refused the job") : reason);
            Dialogs::instance().tell(
                QStringLiteral("The controller refused to start ") + GCodeFileName + QStringLiteral(": ") +
                    (reason.isEmpty() ? QStringLiteral("no reason given") : reason) + QStringLiteral("."),
                QStringLiteral("Run refused"), DialogKind::Error);
            throw HardStopException(QStringLiteral("refused"));
        }
        RunState = RunPhase::Streaming;
        jobClock.start(CommandStack->Status.MotionStreamJobDuration, CommandStack->Status.TimeInMilliseconds);
        const KeepAwake awake(sleepInhibitor.get(), QStringLiteral("Running ") + GCodeFileName);
        startJournal();
        // The run task's own level: pauses and continues address it.
        TCommandState &state = *CommandStack->CommandState();
        int toolChangeLine = -1;
        while (RunState != RunPhase::Ending) {
            try {
                // A pause pressed while the machine moves between waits must not be lost.
                CommandStack->PollStatus();
                const TAxes now = CommandStack->getPosition();
                if (!sameSteps(now, lastSeen, 0.001, 3)) {
                    lastSeen = now;
                    continue;
                }
                const TStatusStructure &status = CommandStack->Status;
                if (status.IsConnected == 0)
                    throw ConnectionLost(QStringLiteral("lost"));
                if (status.MotionStreamIsWaitingForToolChange != 0) {
                    // Only the operator's Continue may end a tool change: a program that reaches its
                    // first M6 before this loop looked would otherwise run on with the wrong tool.
                    if (!operatorContinued) {
                        lastSeen = now;
                        throw SoftStopException(QStringLiteral("SoftStopException"));
                    }
                    if (m_view)
                        m_view->hideOperatorPrompt();
                    // The controller switched the router off for the change; it goes back on only
                    // when the job had it on.
                    if (runProgram.spindleOnBefore(toolChangeLine, true)) {
                        if (noRouterControl) {
                            if (Dialogs::instance().ask(
                                    QStringLiteral("Switch the router on again, then press OK "
                                                   "to go on with the job."),
                                    QStringLiteral("Confirm"), DialogKind::Confirmation,
                                    DialogButton::Ok | DialogButton::Cancel) != DialogButton::Ok) {
                                operatorContinued = false;
                                lastSeen = now;
                                throw SoftStopException(QStringLiteral("SoftStopException"));
                            }
                        } else {
                            DrovoLink::setDigitalOutputPins(RouterOutputPin, RouterOutputPin);
                        }
                    }
                    toolChangeLine = -1;
                    DrovoLink::motionStreamContinueFromToolChange(0.0);
                } else if (status.MotionStreamIsRunInProgress != 0) {
                    DrovoLink::motionStreamContinueFromPause(0.5);
                }
                operatorContinued = false;
                streamStarted = true;
                // The record still shows the wait just ended; judge the run by a fresh one.
                CommandStack->PollStatus();
                CommandStack->WaitWhile(TCommandStack::WhileRunInProgress);
                if (CommandStack->Status.IsConnected == 0)
                    throw ConnectionLost(QStringLiteral("lost"));
                if (CommandStack->Status.MotionStreamIsWaitingForToolChange != 0) {
                    lastSeen = CommandStack->getPosition();
                    throw SoftStopException(QStringLiteral("SoftStopException"));
                }
                streamStarted = false;
                if (CommandStack->Status.ErrorNumber != 0) {
                    // The controller ended the job itself (a soft limit, say): not a normal end.
                    const QString reason =
                        QString::fromLocal8Bit(CommandStack->Status.ErrorMessage,
                                               qstrnlen(CommandStack->Status.ErrorMessage,
                                                        sizeof CommandStack->Status.ErrorMessage));
                    stoppedStatus = QStringLiteral("Stopped by the controller at line %1 of %2: %3")
                                        .arg(CommandStack->Status.MotionStreamLineNumber + 1)
                                        .arg(NumberOfGCodeLines)
                                        .arg(reason);
                    showRunEnded();
                    Dialogs::instance().tell(stoppedStatus + QStringLiteral(". Nothing moves until you act."),
                                             QStringLiteral("Job stopped"), DialogKind::Error);
                    throw HardStopException(QStringLiteral("controller stopped"));
                }
                RunState = RunPhase::Ending;
                CommandStack->updateStatus();
                handleEvents(3);
            } catch (const SoftStopException &) {
                // A pause from the operator or a tool change: bring the motion to rest and wait for Continue.
                RunState = RunPhase::Pausing;
                state.State = TCommandState::Stopping;
                if (CommandStack->Status.IsMotionInProgress != 0) {
                    if (streamStarted)
                        DrovoLink::motionStreamPause(0.5);
                    else
                        DrovoLink::startDeceleration(DrovoLink::Retry::No);
                    CommandStack->WaitWhile(TCommandStack::WhileMotionInProgress);
                    if (streamStarted) {
                        lastSeen = CommandStack->getPosition();
                        streamStarted = false;
                    }
                }
                if (CommandStack->Status.IsConnected == 0)
                    throw ConnectionLost(QStringLiteral("lost"));
                const bool toolChange = CommandStack->Status.MotionStreamIsWaitingForToolChange != 0;
                if (toolChange) {
                    toolChangeLine = CommandStack->Status.MotionStreamLineNumber;
                    if (m_view)
                        m_view->showOperatorPrompt(operatorStopText(true));
                }
                RunState = toolChange ? RunPhase::ToolChange : RunPhase::Paused;
                state.State = TCommandState::Paused;
                if (m_view)
                    m_view->stopJobStopwatch();
                RefreshStatusAndControls();
                CommandStack->WaitWhile(TCommandStack::WhilePaused);
                operatorContinued = true;
                RunState = RunPhase::Streaming;
                state.State = TCommandState::Running;
                handleEvents(3);
            }
        }
    } catch (const ConnectionLost &) {
        // Told first, before anything else is asked; nothing is offered while the controller is gone.
        const QString where = QStringLiteral("at line %1 of %2")
                                  .arg(CommandStack->Status.MotionStreamLineNumber + 1)
                                  .arg(NumberOfGCodeLines);
        stoppedStatus = QStringLiteral("The connection to the controller was lost ") + where;
        showRunEnded();
        Dialogs::instance().tell(stoppedStatus + QStringLiteral(". ") + disconnectedText(),
                                 QStringLiteral("Connection lost"), DialogKind::Error);
        after = AfterRun::StayPut;
    } catch (const HardStopException &) {
        after = AfterRun::StayPut;
        if (::jobStreamStarted(RunState) && stoppedStatus.isEmpty()) {
            stoppedStatus = QStringLiteral("Stopped at line %1 of %2")
                                .arg(CommandStack->Status.MotionStreamLineNumber + 1)
                                .arg(NumberOfGCodeLines);
            showRunEnded();
            Dialogs::instance().tell(
                stoppedStatus + QStringLiteral(". The bit may still be in the material: raise it with the "
                                               "jog keys before moving. Nothing moves until you act."),
                QStringLiteral("Stopped"), DialogKind::Warning);
        }
    } catch (const SoftStopException &) {
        // A question answered with Cancel or a load that failed: the run never started.
    } catch (...) {
        // An error leaves the task; the operator still decides whether the machine moves back.
        if (m_view)
            m_view->hideOperatorPrompt();
        finishRun(AfterRun::MoveBack);
        throw;
    }
    finishRun(after);
}

void TControlPanelCommands::showRunEnded() {
    if (m_view == nullptr)
        return;
    m_view->hideOperatorPrompt();
    m_view->setStatusPanel(0, stoppedStatus);
    m_view->setPauseContinueEnabled(false, false);
    m_view->stopJobStopwatch();
    m_view->showTimeLeft(QString());
}

void TControlPanelCommands::finishRun(AfterRun after) {
    const auto idle = qScopeGuard([this] {
        RunState = RunPhase::Idle;
        handleEvents(3);
    });
    if (m_view) {
        m_view->stopJobStopwatch();
        m_view->showTimeLeft(QString());
    }
    // A run that reached its end moves back without a question; any other is asked about.
    const bool reachedTheEnd = RunState == RunPhase::Ending;
    jobClock.stop();
    endJournal();
    // A controller that is gone cannot move; a stop means nothing moves until the operator acts.
    if (after == AfterRun::StayPut || CommandStack->Status.IsConnected == 0)
        return;
    if (reachedTheEnd) {
        MoveToPosition(runOffset);
    } else if (Dialogs::instance().ask(QStringLiteral("Press OK to move back to start position"),
                                       QStringLiteral("Confirm"), DialogKind::Confirmation,
                                       DialogButton::Ok | DialogButton::Cancel) == DialogButton::Ok) {
        MoveToPosition(runOffset);
    }
}

void TControlPanelCommands::actRunFileExecute() {
    recomputeModeFlags();
    stoppedStatus.clear();
    if (AAxisOn && (!LineAAxis.ReadyToRun || (gCodeStartingPoint[0] == 0 && gCodeStartingPoint[2] == 0))) {
        Dialogs::instance().tell(QStringLiteral("A Axis Setup did not complete correctly. You must set your "
                                                "chuck points before you can run."),
                                 QStringLiteral("A Axis Warning"), DialogKind::Warning);
    } else if (VirtualZeroOn && Triangles.getZeroPoint() < 0) {
        Dialogs::instance().tell(
            QStringLiteral("Virtual Setup did not complete correctly. You must uncheck and run without "
                           "virtual or try again to record your points. It is only correct, if the "
                           "Recorded point near origin is set to Z=0.0"),
            QStringLiteral("Virtual Warning"), DialogKind::Warning);
    } else if (!VirtualZeroOn || virtualAreaCoversJob()) {
        CommandStack->RunCommand([this] { PerformRun(); });
    }
    if (AppMustClose)
        QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    ++Preferences->VirtualCounter;
}
