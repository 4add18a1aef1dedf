// Running a job on the controller: the run task and what reaches it while it waits — pause,
// continue, tool changes, stops — plus the router output and the feed-rate override.

#include "controller/ControlPanelCommands.h"

#include "controller/ControlPanelView.h"
#include "controller/DrovoLink.h"
#include "core/CommandStack.h"
#include "core/Dialogs.h"
#include "core/Exceptions.h"
#include "core/HandleEvents.h"
#include "gcode/ToolpathPreview.h"
#include "settings/PreferencesObject.h"

#include <QCoreApplication>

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
    const int32_t result = DrovoLink::setFeedRateOverride(percent);
    // The label follows the controller's word, which arrives with the next status read.
    if (m_view)
        m_view->setFeedRateLabel(QString::number(CommandStack->Status.FeedRateOverride) +
                                 QStringLiteral("%"));
    return result;
}

int32_t TControlPanelCommands::setFeedRateOverride() {
    return setFeedRateOverride(100 - (m_view ? m_view->feedRateSliderPosition() : 0));
}

void TControlPanelCommands::AdjustFeedRateOverrideDec() {
    if (m_view)
        m_view->setFeedRateSliderPosition(m_view->feedRateSliderPosition() + 1);
    setFeedRateOverride();
}

void TControlPanelCommands::AdjustFeedRateOverrideInc() {
    if (m_view)
        m_view->setFeedRateSliderPosition(m_view->feedRateSliderPosition() - 1);
    setFeedRateOverride();
}

void TControlPanelCommands::PerformRun() {
    recomputeModeFlags();
    if (AAxisOn) {
        // The lathe end points are set up with the A-axis tools; without them nothing may turn.
        Dialogs::instance().tell(QStringLiteral("!AAxis is not Ready To Run. Set your points and try again!"),
                                 QStringLiteral("A Axis Warning"), DialogKind::Warning);
        return;
    }

    RunState = 3;
    RefreshStatusAndControls();
    bool hardStopped = false;
    try {
        const int safeAxis = getSafeAxis();
        TAxes current = CommandStack->getPosition();
        ToolpathPreview *view = preview();
        const bool virtualFileLoaded = view != nullptr && view->VirtualFileLoaded;

        if (PromptToDetectTouchplate && RunWithLastFivePoints) {
            setTapOffPointToZero(safeAxis, ProbeDirection::Negative);
            current = CommandStack->getPosition();
        }
        if (!PromptToLoadFile && (VirtualZeroOn || RunFileWithPath == GCodeFileNameWithPath) &&
            (!VirtualZeroOn || virtualFileLoaded) && runOffset[2] > 0 &&
            (runOffset[0] != current[0] || runOffset[1] != current[1] || runOffset[2] != current[2])) {
            if (Dialogs::instance().ask(QStringLiteral("Press OK to move to last start position"),
                                        QStringLiteral("Confirm"), DialogKind::Confirmation,
                                        DialogButton::Ok | DialogButton::Cancel) == DialogButton::Ok) {
                MoveToPosition(runOffset);
                current = CommandStack->getPosition();
            }
        }
        TAxes start = getAxesOfZero();
        setClearancePosition(current, start, ClearanceCheck::SkipWhenInPlace, WorkAllowance::Without);
        start = current;
        current = CommandStack->getPosition();
        if (!sameSteps(start, runOffset, 0.001, 3) || !sameSteps(start, current, 0.001, 3)) {
            MoveToPosition(start);
            start = CommandStack->getPosition();
            if (!samePosition(start, runOffset, 0.00005, 3))
                setOffset(start);
        }

        if (PromptToLoadFile || (!VirtualZeroOn && RunFileWithPath != GCodeFileNameWithPath) ||
            (VirtualZeroOn && !virtualFileLoaded)) {
            if (RunWithLastFivePoints)
                LoadGCodeTask(GCodeFileNameWithPath);
            MoveToPosition(runOffset);
            if (!LoadGCodeToDLL(RunFileWithPath))
                throw SoftStopException(QStringLiteral("load failed"));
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
        if (!noRouterControl)
            DrovoLink::setDigitalOutputPins(RouterOutputPin, RouterOutputPin);

        if (m_view) {
            m_view->restartJobStopwatch();
            m_view->moveCursorToPause();
        }
        RunStartLine = 0;
        bool streamStarted = false;
        bool operatorContinued = false;
        TAxes lastSeen = CommandStack->getPosition();
        DrovoLink::motionStreamStartRun();
        RunState = 4;
        // The run task's own level: pauses and continues address it.
        TCommandState &state = *CommandStack->CommandState();
        while (RunState != 0) {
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
                    throw Exception(
                        QStringLiteral("The controller was disconnected during the run. Check its power "
                                       "and USB cable; the run has ended."));
                if (status.MotionStreamIsWaitingForToolChange != 0) {
                    // Only the operator's Continue may end a tool change: a program that reaches its
                    // first M6 before this loop looked would otherwise run on with the wrong tool.
                    if (!operatorContinued) {
                        lastSeen = now;
                        throw SoftStopException(QStringLiteral("SoftStopException"));
                    }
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
                    throw Exception(
                        QStringLiteral("The controller was disconnected during the run. Check its power "
                                       "and USB cable; the run has ended."));
                if (CommandStack->Status.MotionStreamIsWaitingForToolChange != 0) {
                    lastSeen = CommandStack->getPosition();
                    throw SoftStopException(QStringLiteral("SoftStopException"));
                }
                streamStarted = false;
                RunState = 0;
                CommandStack->updateStatus();
                handleEvents(3);
            } catch (const SoftStopException &) {
                // A pause from the operator or a tool change: bring the motion to rest and wait for Continue.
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
                state.State = TCommandState::Paused;
                if (m_view)
                    m_view->stopJobStopwatch();
                RefreshStatusAndControls();
                CommandStack->WaitWhile(TCommandStack::WhilePaused);
                operatorContinued = true;
                state.State = TCommandState::Running;
                handleEvents(3);
            }
        }
    } catch (const HardStopException &) {
        hardStopped = true;
    } catch (const SoftStopException &) {
        // A question answered with Cancel or a load that failed: the run never started.
    } catch (...) {
        // An error leaves the task; the operator still decides whether the machine moves back.
        finishRun(false);
        throw;
    }
    finishRun(hardStopped);
}

void TControlPanelCommands::finishRun(bool afterHardStop) {
    struct Idle {
        TControlPanelCommands &commands;
        ~Idle() {
            commands.RunState = 0;
            handleEvents(3);
        }
    } idle{*this};
    if (m_view)
        m_view->stopJobStopwatch();
    if (RunState == 0) {
        MoveToPosition(runOffset);
    } else if (!afterHardStop &&
               Dialogs::instance().ask(QStringLiteral("Press OK to move back to start position"),
                                       QStringLiteral("Confirm"), DialogKind::Confirmation,
                                       DialogButton::Ok | DialogButton::Cancel) == DialogButton::Ok) {
        MoveToPosition(runOffset);
    }
}

void TControlPanelCommands::actRunFileExecute() {
    recomputeModeFlags();
    if (AAxisOn) {
        Dialogs::instance().tell(QStringLiteral("A Axis Setup did not complete correctly. You must set your "
                                                "chuck points before you can run."),
                                 QStringLiteral("A Axis Warning"), DialogKind::Warning);
    } else if (VirtualZeroOn) {
        Dialogs::instance().tell(
            QStringLiteral("Virtual Setup did not complete correctly. You must uncheck and run without "
                           "virtual or try again to record your points. It is only correct, if the "
                           "Recorded point near origin is set to Z=0.0"),
            QStringLiteral("Virtual Warning"), DialogKind::Warning);
    } else {
        CommandStack->RunCommand([this] { PerformRun(); });
    }
    if (AppMustClose)
        QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    ++Preferences->VirtualCounter;
}
