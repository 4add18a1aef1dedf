// The main window's handlers of the positioning, offset and probing controls. Each keeps its own
// control and the run enable off while its operation works, so it cannot be started twice.

#include "panel/ControlPanelCommands.h"

#include "machine/BusyControl.h"

#include "controller/ControlPanelView.h"
#include "core/CommandStack.h"
#include "core/Dialogs.h"
#include "core/Exceptions.h"

void TControlPanelCommands::MoveToZeroExecute(QObject *sender) {
    // WaitWhile keeps this method, and with it the busy guard, alive until motion stops; without
    // it the control would come back on while the machine still moves.
    BusyControl busy(*this, sender);
    CommandStack->RunCommand([this] { MoveToZeroButtonClickTask(); });
    CommandStack->WaitWhile(TCommandStack::WhileMotionInProgress);
}

void TControlPanelCommands::FrameClick(QObject *sender) {
    BusyControl busy(*this, sender);
    CommandStack->RunCommand([this] { jobFrame().FrameJobTask(); });
    CommandStack->WaitWhile(TCommandStack::WhileMotionInProgress);
}

void TControlPanelCommands::DetectTouchPlateExecute(QObject *sender) {
    BusyControl busy(*this, sender);
    // The mode flags are recomputed first so that AAxisOn, read next, follows the current
    // settings.
    machineMotion().recomputeModeFlags();
    // With the A axis on, no touch-plate probe runs: the jog tab opens, and the offset is set
    // without its dialog when the A-axis line is ready, or else the operator is told to align by
    // hand.
    if (AAxisOn) {
        view()->showJogTab();
        if (LineAAxis.ReadyToRun) {
            m_machineMotion.setOffset(MachineMotion::OffsetDialog::Hidden);
            return;
        }
        Dialogs::instance().tell(
            QStringLiteral("Use the jog panel to align the lathe, then use the Offset button to set "
                           "your 4th Axis starting position."),
            QStringLiteral("Help!"), DialogKind::Information);
        return;
    }
    CommandStack->RunCommand([this] { touchPlate().setTapOffPointToZero(); });
    CommandStack->WaitWhile(TCommandStack::WhileMotionInProgress);
}

void TControlPanelCommands::CenterClick(QObject *sender) {
    BusyControl busy(*this, sender);
    // Nothing waits here, so the guard ends as soon as the command has been run, even if it
    // started motion.
    CommandStack->RunCommand([this] { touchPlate().setMaterialCenter(); });
}

void TControlPanelCommands::SetOffsetClick(QObject *sender) {
    BusyControl busy(*this, sender);
    machineMotion().recomputeModeFlags();
    if (AAxisOn)
        view()->showJogTab();
    // The dialog is shown here, unlike in the ready A-axis path of the touch-plate handler.
    m_machineMotion.setOffset(MachineMotion::OffsetDialog::Shown);
}

void TControlPanelCommands::SetCoordinatesClick() {
    // No busy guard is taken; the virtual table is unticked before the coordinates task is queued.
    virtualTableSetup().untickVirtualTable();
    CommandStack->RunCommand([this] { setCoordinatesButtonClickTask(); });
    CommandStack->WaitWhile(TCommandStack::WhileMotionInProgress);
}

void TControlPanelCommands::ZeroButtonClick(int32_t mask) {
    // Renaming X or Y moves the job off the collected virtual points; Z and A do not.
    if (mask == AxesMaskX || mask == AxesMaskY || mask == AxesMaskXYZA)
        virtualTableSetup().untickVirtualTable();
    CommandStack->RunCommand([this, mask] {
        switch (mask) {
        case AxesMaskX:
            machineMotion().ZeroXButtonClickTask();
            break;
        case AxesMaskY:
            machineMotion().ZeroYButtonClickTask();
            break;
        case AxesMaskZ:
            machineMotion().ZeroZButtonClickTask();
            break;
        case AxesMaskA:
            machineMotion().ZeroAButtonClickTask();
            break;
        // Any other mask, AxesMaskXYZA among them, zeros X, Y and Z together.
        default:
            machineMotion().ZeroXYZButtonClickTask();
            break;
        }
    });
    CommandStack->WaitWhile(TCommandStack::WhileMotionInProgress);
}
