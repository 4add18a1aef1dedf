// Touch plate and probing: the slow move toward the material that stops at contact, the surface
// as an origin, and the centre of a rectangular workpiece from its four sides.

#include "machine/TouchPlateProbe.h"

#include "controller/ControlPanelContext.h"
#include "machine/VirtualTableSetup.h"
#include "machine/MachineMotion.h"

#include "controller/ControlPanelView.h"
#include "controller/DrovoLink.h"
#include "controller/MachineDialogs.h"
#include "core/CommandStack.h"
#include "core/Dialogs.h"
#include "core/Exceptions.h"
#include "gcode/KVX.h"
#include "gcode/NumberText.h"
#include "machine/MachineHelpers.h"
#include "settings/PreferencesObject.h"

namespace {

using machine::applicationTitle;

// ProbingPercent is both the jog speed and the feed-rate override during a probing move. The
// polarity values are only passed to setProbePolarity.
constexpr int32_t ProbingPercent = 5;
constexpr int32_t PolarityArmed = 1;
constexpr int32_t PolarityClearContact = 2;
constexpr int32_t PolarityDisarmed = 0;

} // namespace

TouchPlateProbe::TouchPlateProbe(ControlPanelContext &panel)
    : panel(panel) {}

// A fresh status is read before the check; the circuit counts as complete when the probe input
// does not read open.
bool TouchPlateProbe::touchplateCircuitComplete() {
    panel.CommandStack->updateStatus();
    return panel.CommandStack->Status.IsProbeInputPinOpen == 0;
}

// Returns true and tells the operator when the circuit already reads complete before any probing
// move, so callers must not probe when it returns true.
bool TouchPlateProbe::TouchPlateTestFailed() {
    if (!touchplateCircuitComplete())
        return false;
    Dialogs::instance().tell(
        QStringLiteral(
            "Can not detect Touch Plate.  Please make sure the Touch Plate is plugged into the controller."),
        applicationTitle(), DialogKind::Error);
    return true;
}

// The clear-contact value is always sent before the disarmed one, and the stop mode is then set to
// none without retry.
void TouchPlateProbe::ResetProbePolarity() {
    DrovoLink::setProbePolarity(PolarityClearContact);
    DrovoLink::setProbePolarity(PolarityDisarmed);
    DrovoLink::setStopModeNone(DrovoLink::Retry::No);
}

// On cancel, no contact, or a failed plate test, the result equals the start position. Callers
// detect that nothing was probed by comparing with their own start.
TAxes TouchPlateProbe::getOffset(int axis, RiseFirst rise, ProbeDirection direction) {
    panel.CommandStack->stopMovement = false;
    const TAxes start = panel.CommandStack->getPosition();
    TAxes result = start;
    TAxes r = start;
    panel.machineMotion().recomputeModeFlags();
    // What the operator had chosen; the probing move borrows the override and gives it back.
    const int32_t override = panel.CommandStack->Status.FeedRateOverride;
    panel.machineMotion().feedRateToRestore = override > 0 ? override : panel.FullFeedRatePercent;
    TouchPlateAnswer answer = TouchPlateAnswer::Cancel;

    // This runs only on a normal return. On a cancel after rising, the router goes back to
    // `result`, which is still the start position.
    auto finalCleanUp = [&] {
        if (answer == TouchPlateAnswer::Cancel && panel.VirtualZeroOn && !panel.RunWithLastFivePoints) {
            // The collection window gives its place back to the text view.
            panel.virtualTableSetup().untickVirtualTable();
        }
        if (answer == TouchPlateAnswer::Cancel && rise == RiseFirst::Yes) {
            Dialogs::instance().tell(
                QStringLiteral("About to move router back to last position. Please Remove Touchplate!"),
                QStringLiteral("Remove Touchplate"), DialogKind::Warning);
            panel.CommandStack->stopMovement = false;
            panel.machineMotion().MoveToPosition(result);
        }
        machine::setFeedRateOverride(panel.machineMotion().feedRateToRestore);
        ResetProbePolarity();
        DrovoLink::setStopModeNone(DrovoLink::Retry::No);
    };

    try {
        // The rise is skipped with the A axis on, and no move is made when the clearance position
        // matches the start within the given tolerance.
        if (rise == RiseFirst::Yes && !panel.AAxisOn) {
            TAxes unused = r;
            panel.machineMotion().setClearancePosition(r, unused, MachineMotion::ClearanceCheck::Always,
                                                       MachineMotion::WorkAllowance::Without);
            if (!panel.machineMotion().sameSteps(start, r, 0.01, 3))
                panel.machineMotion().MoveToPosition(r);
            r = panel.CommandStack->getPosition();
        }
        ResetProbePolarity();
        answer = panel.machineDialogs().testTouchPlate(panel);
        // dlgResult records the answer as a button: Yes becomes Ok, No becomes No, and anything
        // else becomes Cancel.
        panel.dlgResult = static_cast<int32_t>(answer == TouchPlateAnswer::Yes  ? DialogButton::Ok
                                               : answer == TouchPlateAnswer::No ? DialogButton::No
                                                                                : DialogButton::Cancel);
        if (answer != TouchPlateAnswer::Cancel) {
            panel.CommandStack->stopMovement = false;
            r = panel.CommandStack->getPosition();
            ResetProbePolarity();
            // A Yes answer means the plate lies under the tool, so its thickness is counted.
            if (!TouchPlateTestFailed())
                result = probeFrom(r, axis, direction, answer == TouchPlateAnswer::Yes, start);
        }
    } catch (...) {
        // A stop or a lost connection unwinds the operation, but the probe must never stay armed.
        try {
            // On an exception, finalCleanUp does not run and the router does not move back. Only
            // the override and the probe are restored, and errors from that restoration are
            // swallowed so the original exception is rethrown.
            machine::setFeedRateOverride(panel.machineMotion().feedRateToRestore);
            ResetProbePolarity();
        } catch (...) {
        }
        throw;
    }
    finalCleanUp();
    return result;
}

TAxes TouchPlateProbe::probeFrom(const TAxes &r, int axis, ProbeDirection direction, bool plateUsed,
                                 const TAxes &nothingProbed) {
    // With no plate, t is 0 and the contact position is taken as it stands.
    panel.useTouchplate = plateUsed;
    const double t = panel.useTouchplate ? panel.machineMotion().getTouchPlateThickness() : 0.0;
    machine::setFeedRateOverride(panel.FullFeedRatePercent);
    panel.JogVelocityPercentage = ProbingPercent;
    machine::setFeedRateOverride(ProbingPercent);
    DrovoLink::setProbePolarity(PolarityArmed);

    // Bounded travel: with the plate's wire off nothing would ever stop a 10 m target but the table.
    const double travel = panel.machineMotion().getProbeMaxTravel();
    // The target differs from r only along `axis`, by the machine's maximum probe travel in the
    // direction's sign.
    TAxes target = r;
    target[axis] += static_cast<int>(direction) * travel;
    panel.machineMotion().setStepCoordinates(target, axis);
    panel.machineMotion().waitWhileMoving();

    // Contact, the stop flags and the position are read before ResetProbePolarity sends its
    // clear-contact value.
    const bool contact = panel.CommandStack->Status.IsProbePinActivated != 0;
    const bool stoppedByOperator = panel.CommandStack->stopMovement || panel.StopTouchPlate;
    const TAxes c = panel.CommandStack->getPosition();
    ResetProbePolarity();
    DrovoLink::setStopModeNone(DrovoLink::Retry::No);
    machine::setFeedRateOverride(panel.FullFeedRatePercent);
    TAxes result = nothingProbed;
    if (contact) {
        // The contact coordinate is shifted by the plate thickness in the direction's sign; the
        // other axes keep the contact position.
        result = c;
        result[axis] = c[axis] + static_cast<int>(direction) * t;
    }
    // The stop flag is cleared so the move back to r still runs after the operator stopped the
    // probing move.
    panel.CommandStack->stopMovement = false;
    panel.machineMotion().MoveToPosition(r);
    panel.StopTouchPlate = false;
    // The operator stopped the move, so a missing contact is not reported as a fault. Travel is
    // converted back to display units for the message.
    if (!contact && !stoppedByOperator) {
        const double u = TKVX::ensureGlobal().UnitConversion;
        Dialogs::instance().tell(QStringLiteral("No contact within ") + machine::shortestText(travel / u) +
                                     panel.DisplayUnits +
                                     QStringLiteral(". Check the touch plate and its clip."),
                                 applicationTitle(), DialogKind::Warning);
    }
    return result;
}

// NoTarget is set and only the probed axis's coordinate is returned; the Axes version sets
// MaterialOffset and returns every axis.
double TouchPlateProbe::getTapOffPoint(int axis, RiseFirst rise, ProbeDirection direction) {
    panel.routerTarget = NoTarget;
    return getOffset(axis, rise, direction)[axis];
}

TAxes TouchPlateProbe::getTapOffPointAxes(int axis, RiseFirst rise, ProbeDirection direction) {
    panel.routerTarget = MaterialOffset;
    return getOffset(axis, rise, direction);
}

void TouchPlateProbe::setTapOffPointToZero(int axis, ProbeDirection direction) {
    if (TouchPlateTestFailed())
        return;
    const TAxes before = panel.CommandStack->getPosition();
    panel.PromptToDetectTouchplate = true;
    const TAxes p = getTapOffPointAxes(axis, RiseFirst::No, direction);
    // An unchanged coordinate means nothing was probed, so the zero is left alone.
    if (p[axis] != before[axis])
        panel.machineMotion().setAxisToZero(axis, p);
}

void TouchPlateProbe::setTapOffPointToZero() {
    panel.CommandStack->stopMovement = false;
    const int axis = panel.machineMotion().getSafeAxis();
    // The positive direction is used only for a sideways lathe mounted on the right, with the A
    // axis on and the safe axis being X.
    const bool positive =
        panel.Preferences->getMountPosition() == MountedSidewaysLatheOnRight && panel.AAxisOn && axis == 0;
    setTapOffPointToZero(axis, positive ? ProbeDirection::Positive : ProbeDirection::Negative);
}

void TouchPlateProbe::setMaterialCenter() {
    const double u = TKVX::ensureGlobal().UnitConversion;
    // Nothing probed (no contact, a stop, a cancel) ends the search where it stands.
    auto probe = [this](int axis, ProbeDirection direction, double &found) {
        const double before = panel.CommandStack->getPosition()[axis];
        found = getTapOffPoint(axis, RiseFirst::No, direction);
        return found != before;
    };
    panel.CommandStack->stopMovement = false;
    double y1 = 0, x1 = 0, y2 = 0, x2 = 0;
    if (!probe(1, ProbeDirection::Positive, y1))
        return;
    // If the size dialog returns nothing, the previous sizes are kept. Sizes are typed in display
    // units and multiplied by u below.
    if (const auto typed = panel.machineDialogs().askMaterialSize({machine::shortestText(panel.SizeX),
                                                                   machine::shortestText(panel.SizeY),
                                                                   machine::shortestText(panel.SizeZ)})) {
        panel.SizeX = getDouble((*typed)[0], QStringLiteral("0"));
        panel.SizeY = getDouble((*typed)[1], QStringLiteral("0"));
        panel.SizeZ = getDouble((*typed)[2], QStringLiteral("0"));
    }
    const double sx = panel.SizeX * u, sy = panel.SizeY * u, sz = panel.SizeZ * u;
    const double hx = sx / 2, hy = sy / 2;

    TAxes p = panel.CommandStack->getPosition();
    // The search proceeds: Y is probed upwards first, then X downwards, Y downwards and X upwards.
    // Between probes the router rises by the material's height, moves across and comes back down.
    // Here Y is set to the estimated middle, y1 plus half the size, and X moves by half the width
    // plus one display unit.
    p[1] = y1 + hy;
    p[2] += sz;
    p[0] += hx + 1 * u;
    panel.machineMotion().MoveToPosition(p);
    p[2] -= sz;
    panel.machineMotion().MoveToPosition(p);
    if (!probe(0, ProbeDirection::Negative, x1))
        return;

    p[0] = x1 - hx;
    p[2] += sz;
    p[1] += hy + 0.75 * u;
    panel.machineMotion().MoveToPosition(p);
    p[2] -= sz;
    panel.machineMotion().MoveToPosition(p);
    if (!probe(1, ProbeDirection::Negative, y2))
        return;

    p[1] = y2 - hy;
    p[2] += sz;
    p[0] -= hx + 0.75 * u;
    panel.machineMotion().MoveToPosition(p);
    p[2] -= sz;
    panel.machineMotion().MoveToPosition(p);
    if (!probe(0, ProbeDirection::Positive, x2))
        return;

    // The centre is the midpoint of the sides, so x1 = 30 and x2 = 90 give X = 60. The router ends
    // raised by the material's height.
    p[0] = (x1 + x2) / 2;
    p[1] = (y1 + y2) / 2;
    p[2] += sz;
    panel.machineMotion().MoveToPosition(p);
}

void TouchPlateProbe::touchOffNewTool() {
    MachineMotion &motion = panel.machineMotion();
    motion.recomputeModeFlags();
    // The corrected or bent copy was made for the first tool's zero: touching off under it would
    // move its surface, not the tool.
    if (panel.VirtualZeroOn || panel.AAxisOn) {
        Dialogs::instance().tell(QStringLiteral("A new tool cannot be touched off while the job runs on the "
                                                "virtual table or the A axis. Set its length by jogging."),
                                 QStringLiteral("Touch off new tool"), DialogKind::Warning);
        return;
    }
    // The router goes above the run offset at clearance height, probes down along the safe axis
    // and zeroes it there, then rises at clearance where it stands.
    motion.MoveAboveAtClearance(panel.runOffset);
    setTapOffPointToZero(motion.getSafeAxis(), ProbeDirection::Negative);
    motion.MoveAboveAtClearance(panel.CommandStack->getPosition());
}
