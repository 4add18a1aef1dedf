// The status side of the controller object: the idle poll, the refresh of every control from the
// status record, and the position display.

#include "panel/ControlPanelCommands.h"

#include "job/JobRun.h"

#include "controller/ControlPanelView.h"
#include "controller/DrovoLink.h"
#include "core/CommandStack.h"
#include "core/Exceptions.h"
#include "core/HandleEvents.h"
#include "controller/MachineDialogs.h"
#include "gcode/KVX.h"
#include "settings/PreferencesObject.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QLocale>
#include <QLoggingCategory>
#include <QTimer>

#include <cmath>

Q_DECLARE_LOGGING_CATEGORY(lcController)

bool TControlPanelCommands::initialSetupComplete() const {
    return view()->initialSetupComplete();
}

bool TControlPanelCommands::operationUnderWay() const {
    return runUnderWay(RunState) || CommandStack->CommandStateStackPointer > 0 || LoadInProgress ||
           RedrawInProgress;
}

void TControlPanelCommands::StatusTimerTimer() {
    // A running task polls the status itself; two pollers would fight over the record. Only while
    // the task waits on the operator's answer does nobody poll: then the position alone is shown.
    if (CommandStack->CommandStateStackPointer > 0 || LoadInProgress || RedrawInProgress) {
        if (view()->modalQuestionOpen())
            RefreshPositionOnly();
        return;
    }
    jobLoader().offerHeldHandOff();
    if (CommandStack->Status.IsConnected == 0) {
        try {
            ConnectAndSetConfiguration(false);
        } catch (const std::exception &e) {
            qCWarning(lcController) << "reconnect failed:" << e.what();
        }
        if (CommandStack->Status.FirmwareIsUpdateRequired != 0) {
            if (StatusTimer)
                StatusTimer->stop();
            UpdateFirmware();
            // Past start-up the event loop runs: end it, as the start-up path ends the program.
            QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit,
                                      Qt::QueuedConnection);
            return;
        }
    }
    try {
        RefreshStatusAndControls();
    } catch (const std::exception &e) {
        qCWarning(lcController) << "status refresh failed:" << e.what();
    }
}

void TControlPanelCommands::startKeepingPosition() {
    m_keepingPosition = true;
    m_positionOnDisk = getPreferences().CurrentPosition;
}

void TControlPanelCommands::keepPositionAtRest() {
    const TStatusStructure &status = CommandStack->Status;
    if (!m_keepingPosition || status.IsConnected == 0 || status.IsMotionInProgress != 0)
        return;
    const QString position = TKVX::ensureGlobal().FormatXyza(CommandStack->getPosition(), AxisText::Full);
    if (position == m_positionOnDisk)
        return;
    TPreferencesObject &preferences = getPreferences();
    preferences.CurrentPosition = position;
    // Remembered even when the write fails: a full disk is told at the close, not at every status read.
    m_positionOnDisk = position;
    try {
        preferences.SavePosition();
    } catch (const Exception &e) {
        qCWarning(lcController) << "the position at rest was not saved:" << e.message();
    }
}

void TControlPanelCommands::RefreshStatusAndControls() {
    if (!hasView())
        return;
    TStatusStructure &status = CommandStack->Status;

    try {
        if (status.IsConnected != 0) {
            // Read in every locale: the decimal separator has nothing to do with the controller.
            CommandStack->updateStatus();
            if (status.IsMotionInProgress != 0)
                JogExtensionTimer = static_cast<uint32_t>(status.TimeInMilliseconds);
            if (IsJogging && static_cast<uint32_t>(status.TimeInMilliseconds) >= JogExtensionTimer + 500) {
                CommandStack->RunCommand([this] { CommandStack->RequestSoftStop(); });
                if (status.IsMotionInProgress == 0)
                    IsJogging = false;
            }
        }
    } catch (const std::exception &e) {
        qCWarning(lcController) << "status read failed:" << e.what();
    }

    try {
        // Until the job streams (the questions, the moves and the load before it) the running
        // line would be the last job's: the machine's own state is shown instead.
        if (!::jobStreamStarted(RunState)) {
            view()->setStatusPanel(0, stoppedStatus.isEmpty() || status.IsConnected == 0
                                          ? GeneralMachineStatusString()
                                          : stoppedStatus);
            view()->stopJobStopwatch();
            if (status.MotionStreamIsLoadInProgress != 0)
                view()->highlightGCodeLine(status.MotionStreamLineNumber);
        }
        view()->setUnitText(IsDisplayInInches ? QStringLiteral("INCHES") : QStringLiteral("MILLIMETERS"));
    } catch (const std::exception &e) {
        qCWarning(lcController) << "status text failed:" << e.what();
    }

    try {
        RefreshPosition();
        keepPositionAtRest();
        Enables = 0;
        const int32_t depth = CommandStack->CommandStateStackPointer;
        const bool busy = depth > 0 || LoadInProgress || RedrawInProgress;
        const bool running = runUnderWay(RunState);
        const TCommandState *bottom = CommandStack->BottomCommandState();
        const bool paused = running && bottom != nullptr && bottom->State == TCommandState::Paused;
        const bool runningNotPaused = running && bottom != nullptr && bottom->State == TCommandState::Running;
        const bool card = status.MotionStreamIsSdCardPresent != 0;
        const bool connected = status.IsConnected != 0;
        const bool enableRun = view()->runEnabled();

        Enable(Connected, connected);
        Enable(Load, connected && !busy && card && enableRun);
        Enable(Run, connected && !busy && RunFileWithPath.size() > 4 && enableRun);
        Enable(Pause, connected && runningNotPaused && ::jobStreamStarted(RunState));
        // At a tool change the run waits with nothing else on the stack: the operator may jog to
        // reach the bit, and touch off the new one.
        const bool heldForTool = RunState == RunPhase::ToolChange && depth == 1;
        Enable(Jog, connected && (IsJogging || heldForTool ||
                                  (!busy && !paused && !runningNotPaused && card &&
                                   status.MotionStreamIsRunInProgress == 0 &&
                                   status.MotionStreamIsWaitingForToolChange == 0 && !running)));
        Enable(MoveToZero, connected && !busy && (Enables & Jog));
        Enable(Continue, connected && paused);
        Enable(SetZero, connected && !busy && (Enables & Jog));
        view()->applyEnables(Enables);
    } catch (const std::exception &e) {
        qCWarning(lcController) << "control refresh failed:" << e.what();
    }

    try {
        // "Probe Activated" is contact, whatever is fitted: an untouched touch plate is an open
        // circuit too, and must not read as activated. The scan's probe test below still waits for
        // the circuit to open, as a deflected scan probe does.
        view()->setStatusPanel(3, status.IsProbePinActivated != 0 ? QStringLiteral("Probe Activated")
                                                                  : QString());
        // The probe proved itself: the scan's probe test is over.
        MachineDialogs *dialogs = machineDialogsIfAny();
        if (status.IsProbeInputPinOpen != 0 && dialogs && dialogs->scanPromptShowing())
            dialogs->closeScanPrompt();
    } catch (const std::exception &e) {
        qCWarning(lcController) << "probe text failed:" << e.what();
    }
    view()->refreshDebugPanel();
}

void TControlPanelCommands::showPosition() {
    const TAxes position = CommandStack->getPosition();
    const TKVX &units = TKVX::ensureGlobal();
    view()->showCoordinates(
        {units.FormatAxis(0, position, AxisText::Display), units.FormatAxis(1, position, AxisText::Display),
         units.FormatAxis(2, position, AxisText::Display), units.FormatAxis(3, position, AxisText::Display)});
    view()->showRouterLocation(position[0], position[1]);
    const TStatusStructure &status = CommandStack->Status;
    TAxes machine{};
    for (int i = 0; i < 4; ++i) {
        const double steps = drovoConfiguration.StepsPerUnit[i];
        machine[static_cast<std::size_t>(i)] = steps != 0 ? status.RawPositionInSteps[i] / steps : 0.0;
    }
    view()->showMachinePosition(
        {units.FormatAxis(0, machine, AxisText::Display), units.FormatAxis(1, machine, AxisText::Display),
         units.FormatAxis(2, machine, AxisText::Display), units.FormatAxis(3, machine, AxisText::Display)});
}

void TControlPanelCommands::RefreshPositionOnly() {
    if (DrovoLink::readStatus(DrovoLink::Retry::No) != 0 || CommandStack->Status.IsConnected == 0)
        return;
    showPosition();
}

void TControlPanelCommands::RefreshPosition() {
    const TStatusStructure &status = CommandStack->Status;
    if (!hasView() || status.IsConnected == 0 || status.MotionStreamIsLoadInProgress != 0) {
        handleEvents(3);
        return;
    }
    const bool running = runUnderWay(RunState);
    // Pause belongs to a job the controller runs, not to the questions before it starts.
    const bool jobRuns = ::jobStreamStarted(RunState);
    const TCommandState *bottom = CommandStack->BottomCommandState();
    const int32_t bottomState = bottom != nullptr ? bottom->State : -1;
    if (jobRuns) {
        const bool moving = status.MotionStreamIsRunInProgress != 0 && status.IsPaused == 0 &&
                            status.MotionStreamIsWaitingForToolChange == 0 &&
                            bottomState != TCommandState::Paused;
        runRecord.jobClock.update(status.TimeInMilliseconds, moving, status.FeedRateOverride);
        jobResume().journalTick();
    }
    bool positionDue = true;
    bool runningLineDue = true;
    if (running) {
        // Before the stream starts the controller's line is still the previous job's.
        if (jobRuns && runRecord.RunStartLine <= 0 && status.MotionStreamLineNumber > 0)
            runRecord.RunStartLine = status.MotionStreamLineNumber;
        const std::uint64_t state = (std::uint64_t(static_cast<int>(RunState)) & 0xff) |
                                    (std::uint64_t(bottomState + 1) & 0xff) << 8 |
                                    std::uint64_t(status.IsPaused != 0) << 16 |
                                    std::uint64_t(status.MotionStreamIsWaitingForToolChange != 0) << 17 |
                                    std::uint64_t(status.MotionStreamIsRunInProgress != 0) << 18 |
                                    (std::uint64_t(std::uint32_t(status.FeedRateOverride)) << 32);
        const RunDisplayThrottle::Clock::time_point controllerNow{
            std::chrono::milliseconds(static_cast<std::uint32_t>(status.TimeInMilliseconds))};
        positionDue = positionThrottle.due(state, controllerNow);
        runningLineDue = runningLineThrottle.due(state, controllerNow);
        if (!positionDue && !runningLineDue) {
            handleEvents(3);
            return;
        }
    } else {
        positionThrottle.reset();
        runningLineThrottle.reset();
    }
    if (positionDue) {
        showPosition();
        view()->setFeedRateLabel(QString::number(status.FeedRateOverride) + QStringLiteral("%"));
        view()->setPauseContinueEnabled(jobRuns && bottomState == TCommandState::Running,
                                        running && bottomState == TCommandState::Paused);
    }
    if (!runningLineDue) {
        handleEvents(3);
        return;
    }
    if (jobRuns)
        view()->showTimeLeft(runRecord.jobClock.started()
                                 ? runRecord.jobClock.statusText(QDateTime::currentDateTime())
                                 : QString());
    if (running) {
        const int32_t line = status.MotionStreamLineNumber;
        if (jobRuns && status.MotionStreamIsWaitingForToolChange != 0) {
            view()->setStatusPanel(0, JobRun::operatorStopText(*this, runRecord, false));
            // The line shown is the stop itself (the M6 or M0), not the move before it.
            view()->highlightGCodeLine(line + 1);
        } else if (jobRuns && bottomState == TCommandState::Paused) {
            view()->setStatusPanel(
                0, QStringLiteral("Paused at line %1 of %2").arg(line + 1).arg(NumberOfGCodeLines));
        } else if (jobRuns && line > 0) {
            const int32_t current = line + 1;
            // A job no longer than its start line is complete once it runs.
            const double span = double(NumberOfGCodeLines) - runRecord.RunStartLine;
            const double percent =
                span == 0 ? 100.0 : std::nearbyint((current - runRecord.RunStartLine) / span * 100.0);
            view()->setStatusPanel(0, QStringLiteral("Running ") + GCodeFileName + QStringLiteral(" line ") +
                                          QString::number(current) + QStringLiteral(" of ") +
                                          QString::number(NumberOfGCodeLines) + QStringLiteral(" lines") +
                                          QStringLiteral(" (") + QString::number(qint64(percent)) +
                                          QStringLiteral("% complete)"));
            if (bottomState != TCommandState::Paused)
                view()->highlightGCodeLine(current);
        }
    }
    handleEvents(3);
}
