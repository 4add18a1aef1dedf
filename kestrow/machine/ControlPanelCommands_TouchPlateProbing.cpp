// Touch plate and probing: the slow move toward the material that stops at contact, the surface
// as an origin, and the centre of a rectangular workpiece from its four sides.

#include "controller/ControlPanelCommands.h"

#include "machine/MachineDialogs.h"
#include "machine/MachineHelpers.h"

#include "controller/ControlPanelView.h"
#include "controller/DrovoLink.h"
#include "core/CommandStack.h"
#include "core/Dialogs.h"
#include "core/Exceptions.h"
#include "gcode/KVX.h"
#include "gcode/NumberText.h"
#include "settings/PreferencesObject.h"

namespace {

using machine::applicationTitle;

// Finds a surface by moving slowly along one axis until the probe input trips. getOffset
// optionally rises to clearance, asks through testTouchPlate whether a plate is used, and hands
// over to probeFrom. probeFrom arms the probe at 5 % feed, moves at most ProbeMaxTravel, corrects
// the contact point by the plate thickness and always returns to where it started. The operator's
// feed override is saved in feedRateToRestore and put back, and the probe is disarmed, on a normal
// return and when an exception passes through. setTapOffPointToZero turns a result into an origin,
// and setMaterialCenter chains four probes around a rectangle.
constexpr int32_t ProbingPercent = 5;
// These values are passed to DrovoLink::setProbePolarity; ResetProbePolarity sends the
// clear-contact value first and then the disarmed one.
constexpr int32_t PolarityArmed = 1;
constexpr int32_t PolarityClearContact = 2;
constexpr int32_t PolarityDisarmed = 0;

} // namespace

bool TControlPanelCommands::touchplateCircuitComplete() {
    CommandStack->updateStatus();
    // Does a fresh status read and reports true when the probe input does not read as open.
    return CommandStack->Status.IsProbeInputPinOpen == 0;
}

// Reports a failure, with an error message, whenever the circuit already reads complete; a false
// result lets probing go on.
bool TControlPanelCommands::TouchPlateTestFailed() {
    if (!touchplateCircuitComplete())
        return false;
    Dialogs::instance().tell(
        QStringLiteral(
            "Can not detect Touch Plate.  Please make sure the Touch Plate is plugged into the controller."),
        applicationTitle(), DialogKind::Error);
    return true;
}

void TControlPanelCommands::ResetProbePolarity() {
    DrovoLink::setProbePolarity(PolarityClearContact);
    DrovoLink::setProbePolarity(PolarityDisarmed);
    DrovoLink::setStopModeNone(DrovoLink::Retry::No);
}

// Returns the start position unchanged when nothing was probed (a cancel or no contact), so
// callers detect success by comparing the probed axis with where they began.
TAxes TControlPanelCommands::getOffset(int axis, RiseFirst rise, ProbeDirection direction) {
    CommandStack->stopMovement = false;
    const TAxes start = CommandStack->getPosition();
    TAxes result = start;
    TAxes r = start;
    recomputeModeFlags();
    // What the operator had chosen; the probing move borrows the override and gives it back.
    const int32_t override = CommandStack->Status.FeedRateOverride;
    // An override of 0 or less is not restored as such; full feed is put back instead.
    feedRateToRestore = override > 0 ? override : FullFeedRatePercent;
    TouchPlateAnswer answer = TouchPlateAnswer::Cancel;

    // Runs only on a normal return; the catch below does a shorter restore and then rethrows.
    auto finalCleanUp = [&] {
        if (answer == TouchPlateAnswer::Cancel && VirtualZeroOn && !RunWithLastFivePoints) {
            // The collection window gives its place back to the text view.
            untickVirtualTable();
        }
        if (answer == TouchPlateAnswer::Cancel && rise == RiseFirst::Yes) {
            Dialogs::instance().tell(
                QStringLiteral("About to move router back to last position. Please Remove Touchplate!"),
                QStringLiteral("Remove Touchplate"), DialogKind::Warning);
            CommandStack->stopMovement = false;
            MoveToPosition(result);
        }
        machine::setFeedRateOverride(feedRateToRestore);
        ResetProbePolarity();
        DrovoLink::setStopModeNone(DrovoLink::Retry::No);
    };

    try {
        // The rise uses no lathe or mesh allowance and is skipped when the fourth axis is on. It
        // only moves when the router is at least 0.01 steps away from the rise point.
        if (rise == RiseFirst::Yes && !AAxisOn) {
            TAxes unused = r;
            setClearancePosition(r, unused, ClearanceCheck::Always, WorkAllowance::Without);
            if (!sameSteps(start, r, 0.01, 3))
                MoveToPosition(r);
            r = CommandStack->getPosition();
        }
        ResetProbePolarity();
        answer = machineDialogs().testTouchPlate(*this);
        dlgResult = static_cast<int32_t>(answer == TouchPlateAnswer::Yes  ? DialogButton::Ok
                                         : answer == TouchPlateAnswer::No ? DialogButton::No
                                                                          : DialogButton::Cancel);
        if (answer != TouchPlateAnswer::Cancel) {
            CommandStack->stopMovement = false;
            r = CommandStack->getPosition();
            ResetProbePolarity();
            // The circuit is tested again after the reset, just before arming. A plate answer of
            // Yes means its thickness is applied to the contact point.
            if (!TouchPlateTestFailed())
                result = probeFrom(r, axis, direction, answer == TouchPlateAnswer::Yes, start);
        }
    } catch (...) {
        // A stop or a lost connection unwinds the operation, but the probe must never stay armed.
        try {
            machine::setFeedRateOverride(feedRateToRestore);
            ResetProbePolarity();
        } catch (...) {
        }
        throw;
    }
    finalCleanUp();
    return result;
}

TAxes TControlPanelCommands::probeFrom(const TAxes &r, int axis, ProbeDirection direction, bool plateUsed,
                                       const TAxes &nothingProbed) {
    useTouchplate = plateUsed;
    const double t = useTouchplate ? getTouchPlateThickness() : 0.0;
    machine::setFeedRateOverride(FullFeedRatePercent);
    JogVelocityPercentage = ProbingPercent;
    machine::setFeedRateOverride(ProbingPercent);
    DrovoLink::setProbePolarity(PolarityArmed);

    // Bounded travel: with the plate's wire off nothing would ever stop a 10 m target but the table.
    const double travel = getProbeMaxTravel();
    TAxes target = r;
    // For example, starting from Z 10 with 50 of travel downward, the target is Z -40.
    target[axis] += static_cast<int>(direction) * travel;
    setStepCoordinates(target, axis);
    waitWhileMoving();

    // Contact, operator stop and position are all read before the probe is reset and the router is
    // moved back.
    const bool contact = CommandStack->Status.IsProbePinActivated != 0;
    const bool stoppedByOperator = CommandStack->stopMovement || StopTouchPlate;
    const TAxes c = CommandStack->getPosition();
    ResetProbePolarity();
    DrovoLink::setStopModeNone(DrovoLink::Retry::No);
    machine::setFeedRateOverride(FullFeedRatePercent);
    TAxes result = nothingProbed;
    if (contact) {
        result = c;
        // The surface lies one plate thickness beyond the contact: contact at Z 2.0 going down
        // with a 12.7 plate gives -10.7.
        result[axis] = c[axis] + static_cast<int>(direction) * t;
    }
    CommandStack->stopMovement = false;
    // Returns to where the probe started, whatever the outcome.
    MoveToPosition(r);
    StopTouchPlate = false;
    if (!contact && !stoppedByOperator) {
        const double u = TKVX::ensureGlobal().UnitConversion;
        Dialogs::instance().tell(QStringLiteral("No contact within ") + machine::shortestText(travel / u) +
                                     DisplayUnits + QStringLiteral(". Check the touch plate and its clip."),
                                 applicationTitle(), DialogKind::Warning);
    }
    return result;
}

double TControlPanelCommands::getTapOffPoint(int axis, RiseFirst rise, ProbeDirection direction) {
    routerTarget = NoTarget;
    return getOffset(axis, rise, direction)[axis];
}

TAxes TControlPanelCommands::getTapOffPointAxes(int axis, RiseFirst rise, ProbeDirection direction) {
    routerTarget = MaterialOffset;
    return getOffset(axis, rise, direction);
}

void TControlPanelCommands::setTapOffPointToZero(int axis, ProbeDirection direction) {
    if (TouchPlateTestFailed())
        return;
    const TAxes before = CommandStack->getPosition();
    PromptToDetectTouchplate = true;
    const TAxes p = getTapOffPointAxes(axis, RiseFirst::No, direction);
    // An unchanged coordinate means nothing was probed, so the origin is left alone.
    if (p[axis] != before[axis])
        setAxisToZero(axis, p);
}

void TControlPanelCommands::setTapOffPointToZero() {
    CommandStack->stopMovement = false;
    const int axis = getSafeAxis();
    // Probes upward only on a right-side lathe mount with the fourth axis on and X as the safe
    // axis; otherwise it probes downward.
    const bool positive =
        Preferences->getMountPosition() == MountedSidewaysLatheOnRight && AAxisOn && axis == 0;
    setTapOffPointToZero(axis, positive ? ProbeDirection::Positive : ProbeDirection::Negative);
}

void TControlPanelCommands::setMaterialCenter() {
    const double u = TKVX::ensureGlobal().UnitConversion;
    // Nothing probed (no contact, a stop, a cancel) ends the search where it stands.
    auto probe = [this](int axis, ProbeDirection direction, double &found) {
        const double before = CommandStack->getPosition()[axis];
        found = getTapOffPoint(axis, RiseFirst::No, direction);
        return found != before;
    };
    CommandStack->stopMovement = false;
    // Probes +Y first, then -X from past the +X side, -Y from past the +Y side and +X from past
    // the -X side. Each leg rises by the material height, crosses and descends before probing.
    double y1 = 0, x1 = 0, y2 = 0, x2 = 0;
    if (!probe(1, ProbeDirection::Positive, y1))
        return;
    if (const auto typed = machineDialogs().askMaterialSize(
            {machine::shortestText(SizeX), machine::shortestText(SizeY), machine::shortestText(SizeZ)})) {
        SizeX = getDouble((*typed)[0], QStringLiteral("0"));
        SizeY = getDouble((*typed)[1], QStringLiteral("0"));
        SizeZ = getDouble((*typed)[2], QStringLiteral("0"));
    }
    // The typed sizes are scaled by UnitConversion; if the size dialog is dismissed, the previous
    // SizeX, SizeY and SizeZ are used.
    const double sx = SizeX * u, sy = SizeY * u, sz = SizeZ * u;
    const double hx = sx / 2, hy = sy / 2;

    TAxes p = CommandStack->getPosition();
    // Finds the Y centre from the first face: y1 0 and a depth of 100 give 50.
    p[1] = y1 + hy;
    p[2] += sz;
    p[0] += hx + 1 * u;
    MoveToPosition(p);
    p[2] -= sz;
    MoveToPosition(p);
    if (!probe(0, ProbeDirection::Negative, x1))
        return;

    p[0] = x1 - hx;
    p[2] += sz;
    p[1] += hy + 0.75 * u;
    MoveToPosition(p);
    p[2] -= sz;
    MoveToPosition(p);
    if (!probe(1, ProbeDirection::Negative, y2))
        return;

    p[1] = y2 - hy;
    p[2] += sz;
    p[0] -= hx + 0.75 * u;
    MoveToPosition(p);
    p[2] -= sz;
    MoveToPosition(p);
    if (!probe(0, ProbeDirection::Positive, x2))
        return;

    // The centre is the mean of opposite faces, so x1 80 and x2 -20 give 30.
    p[0] = (x1 + x2) / 2;
    p[1] = (y1 + y2) / 2;
    p[2] += sz;
    MoveToPosition(p);
}
