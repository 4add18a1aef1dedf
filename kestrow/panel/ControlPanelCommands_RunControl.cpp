// Running a job on the controller: the run task and what reaches it while it waits — pause,
// continue, tool changes, stops — plus the router output and the feed-rate override.

#include "panel/ControlPanelCommands.h"

#include "job/JobRun.h"

#include "controller/ControlPanelView.h"
#include "controller/DrovoLink.h"
#include "core/CommandStack.h"
#include "core/Dialogs.h"
#include "core/Exceptions.h"
#include "core/HandleEvents.h"
#include "settings/PreferencesObject.h"

#include <QCoreApplication>

void TControlPanelCommands::PerformPause() {
    view()->moveCursorToContinue();
    view()->stopJobStopwatch();
    CommandStack->RunCommand([this] { CommandStack->RequestSoftStop(); });
}

void TControlPanelCommands::ContinueButtonClickTask() {
    view()->moveCursorToPause();
    CommandStack->updateStatus();
    handleEvents(3);
    TCommandState *paused = CommandStack->UnderCommandState();
    if (paused == nullptr || paused->State != TCommandState::Paused)
        return;
    // Only a run that goes on again counts on: a late click after the end must not start the clock.
    view()->startJobStopwatch();
    paused->State = TCommandState::ContinueRequested;
}

void TControlPanelCommands::PerformStop() {
    StopTouchPlate = true;
    // A stop during a load ends the load too: the operator asked for everything to stop.
    m_jobLoader.requestLoadStop(LoadInProgress);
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
    return setFeedRateOverride(view()->feedRateSetting());
}

void TControlPanelCommands::AdjustFeedRateOverrideDec() {
    view()->setFeedRateSetting(view()->feedRateSetting() - 1);
    setFeedRateOverride();
}

void TControlPanelCommands::AdjustFeedRateOverrideInc() {
    view()->setFeedRateSetting(view()->feedRateSetting() + 1);
    setFeedRateOverride();
}

void TControlPanelCommands::ToolChangeTouchOffClick() {
    if (RunState != RunPhase::ToolChange)
        return;
    CommandStack->RunCommand([this] { m_touchPlate.touchOffNewTool(); });
    RefreshStatusAndControls();
}

void TControlPanelCommands::PerformRun() {
    JobRun(*this, runRecord).perform();
}

void TControlPanelCommands::actRunFileExecute() {
    machineMotion().recomputeModeFlags();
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
    } else if (!VirtualZeroOn || virtualTableSetup().virtualAreaCoversJob()) {
        CommandStack->RunCommand([this] { PerformRun(); });
    }
    if (AppMustClose)
        QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    ++Preferences->VirtualCounter;
}
