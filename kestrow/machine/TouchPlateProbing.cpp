// Touch plate and probing: the slow move toward the material that stops at contact, the surface
// as an origin, and the centre of a rectangular workpiece from its four sides.

#include "controller/ControlPanelCommands.h"

#include "machine/MachineHelpers.h"
#include "machine/MaterialSize.h"
#include "machine/TouchPlateTest.h"

#include "app/ControlPanelForm.h"
#include "core/CommandStack.h"
#include "core/Dialogs.h"
#include "core/Exceptions.h"
#include "gcode/KVX.h"
#include "settings/PreferencesObject.h"

#include <QCheckBox>
#include <QCoreApplication>

namespace {

// ProbingPercent is used for both the jog velocity and the feed override while the armed move
// runs; FullFeedRate is set around it.
constexpr int32_t ProbingPercent = 5;
constexpr int32_t FullFeedRate = 100;
constexpr int32_t PolarityArmed = 1;
constexpr int32_t PolarityClearContact = 2;
constexpr int32_t PolarityDisarmed = 0;

// Gives the title for the probe's message boxes: the application name, or "Kestrow" when that name
// is empty.
QString applicationTitle()
{
    const QString name = QCoreApplication::applicationName();
    return name.isEmpty() ? QStringLiteral("Kestrow") : name;
}

} // namespace

// Refreshes the controller status first, so the answer reflects the probe input as it is now
// rather than the last poll.
bool TControlPanelCommands::touchplateCircuitComplete()
{
    CommandStack->updateStatus();
    return CommandStack->Status.IsProbeInputPinOpen == 0;
}

// Returns false, without a message, when touchplateCircuitComplete() is false. Otherwise it shows
// the error and returns true, and callers then skip the probing move.
bool TControlPanelCommands::TouchPlateTestFailed()
{
    if (!touchplateCircuitComplete())
        return false;
    Dialogs::instance().tell(
        QStringLiteral("Can not detect Touch Plate.  Please make sure the Touch Plate is plugged into the controller."),
        applicationTitle(), DialogKind::Error);
    return true;
}

// Steps the polarity through PolarityClearContact to PolarityDisarmed, then clears the stop mode.
// Every exit from probing calls it, so the probe is never left armed.
void TControlPanelCommands::ResetProbePolarity()
{
    drovoApiSetProbePolarity(PolarityClearContact);
    drovoApiSetProbePolarity(PolarityDisarmed);
    drovoApiSetStopModeNone();
}

// Returns the start position unless a probe actually made contact. That covers a cancel, a failed
// circuit check and a move with no contact. Callers tell "nothing probed" from a result by
// comparing it with where the machine stood.
TAxes TControlPanelCommands::getOffset(int axis, RiseFirst rise, ProbeDirection direction)
{
    CommandStack->stopMovement = false;
    const TAxes start = CommandStack->getPosition();
    TAxes result = start;
    TAxes r = start;
    recomputeModeFlags();
    // What the operator had chosen; the probing move borrows the override and gives it back.
    const int32_t override = CommandStack->Status.FeedRateOverride;
    // A zero or negative override is replaced by 100%, so restoring never leaves the feed stopped.
    feedRateToRestore = override > 0 ? override : FullFeedRate;
    TfrmTouchPlateTest::Answer answer = TfrmTouchPlateTest::Answer::Cancel;

    // Runs only on the normal path. On an exception the catch block does its own smaller cleanup
    // and rethrows.
    auto finalCleanUp = [&] {
        // A cancelled probe also turns off the virtual view, unless the run uses the last five
        // points.
        if (answer == TfrmTouchPlateTest::Answer::Cancel && VirtualZeroOn && !RunWithLastFivePoints) {
            if (QCheckBox *box = machine::formCheckBox(m_form, machine::VirtualViewBox))
                box->setChecked(false);
            // FIXME the point collection window is hidden here once it exists (virtual point collection).
        }
        if (answer == TfrmTouchPlateTest::Answer::Cancel && rise == RiseFirst::Yes) {
            Dialogs::instance().tell(QStringLiteral("About to move router back to last position. Please Remove Touchplate!"),
                                     QStringLiteral("Remove Touchplate"), DialogKind::Warning);
            CommandStack->stopMovement = false;
            // result is still the start position on a cancel, so the router returns to where it
            // stood before it was raised to clearance.
            MoveToPosition(result);
        }
        machine::setFeedRateOverride(feedRateToRestore);
        ResetProbePolarity();
        drovoApiSetStopModeNone();
    };

    try {
        // With the A axis on, no clearance move is made before the dialog opens.
        if (rise == RiseFirst::Yes && !AAxisOn) {
            TAxes unused = r;
            setClearancePosition(r, unused, ClearanceCheck::Always, WorkAllowance::Without);
            // Moves only when the clearance position differs from the start beyond sameSteps'
            // tolerance.
            if (!sameSteps(start, r, 0.01, 3))
                MoveToPosition(r);
            r = CommandStack->getPosition();
        }
        ResetProbePolarity();
        {
            TfrmTouchPlateTest window(*this, m_form);
            window.exec();
            answer = window.answer();
        }
        dlgResult = static_cast<int32_t>(answer == TfrmTouchPlateTest::Answer::Yes  ? DialogButton::Ok
                                         : answer == TfrmTouchPlateTest::Answer::No ? DialogButton::No
                                                                                    : DialogButton::Cancel);
        if (answer != TfrmTouchPlateTest::Answer::Cancel) {
            CommandStack->stopMovement = false;
            // The position is read again because the operator may have raised or jogged the router
            // inside the dialog.
            r = CommandStack->getPosition();
            ResetProbePolarity();
            // Only a Yes answer counts the plate thickness. No probes with thickness 0.
            if (!TouchPlateTestFailed())
                result = probeFrom(r, axis, direction, answer == TfrmTouchPlateTest::Answer::Yes, start);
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

// Arms the probe, drives up to getProbeMaxTravel along one axis, and returns to r either way. On
// contact it returns the contact position shifted by the plate thickness; otherwise it returns
// nothingProbed.
TAxes TControlPanelCommands::probeFrom(const TAxes &r, int axis, ProbeDirection direction, bool plateUsed,
                                       const TAxes &nothingProbed)
{
    useTouchplate = plateUsed;
    const double t = useTouchplate ? getTouchPlateThickness() : 0.0;
    // The override is reset to full before the probing percentage is applied to both the override
    // and the jog velocity.
    machine::setFeedRateOverride(FullFeedRate);
    JogVelocityPercentage = ProbingPercent;
    machine::setFeedRateOverride(ProbingPercent);
    drovoApiSetProbePolarity(PolarityArmed);

    // Bounded travel: with the plate's wire off nothing would ever stop a 10 m target but the table.
    const double travel = getProbeMaxTravel();
    TAxes target = r;
    // direction is ±1. For example, with r[axis] = 10 and travel = 50 in the negative direction,
    // the target is -40.
    target[axis] += static_cast<int>(direction) * travel;
    setStepCoordinates(target, axis);
    waitWhileMoving();

    // Contact, the operator's stop and the position are all read before the probe is disarmed.
    const bool contact = CommandStack->Status.IsProbePinActivated != 0;
    const bool stoppedByOperator = CommandStack->stopMovement || StopTouchPlate;
    const TAxes c = CommandStack->getPosition();
    ResetProbePolarity();
    drovoApiSetStopModeNone();
    machine::setFeedRateOverride(FullFeedRate);
    TAxes result = nothingProbed;
    if (contact) {
        result = c;
        // With the plate between bit and material, the surface lies one thickness beyond the
        // contact. For example, contact at 10 probing in the negative direction with t = 0.5 gives
        // 9.5.
        result[axis] = c[axis] + static_cast<int>(direction) * t;
    }
    CommandStack->stopMovement = false;
    // The router always backs off to the probing move's start point, whether or not there was
    // contact.
    MoveToPosition(r);
    StopTouchPlate = false;
    // A stop by the operator is not reported as a missing contact. The travel is shown in display
    // units by dividing by UnitConversion.
    if (!contact && !stoppedByOperator) {
        const double u = TKVX::ensureGlobal().UnitConversion;
        Dialogs::instance().tell(QStringLiteral("No contact within ") + machine::shortestText(travel / u) + DisplayUnits
                                     + QStringLiteral(". Check the touch plate and its clip."),
                                 applicationTitle(), DialogKind::Warning);
    }
    return result;
}

double TControlPanelCommands::getTapOffPoint(int axis, RiseFirst rise, ProbeDirection direction)
{
    // Selects the router target before probing; getTapOffPointAxes selects MaterialOffset instead.
    routerTarget = NoTarget;
    return getOffset(axis, rise, direction)[axis];
}

TAxes TControlPanelCommands::getTapOffPointAxes(int axis, RiseFirst rise, ProbeDirection direction)
{
    routerTarget = MaterialOffset;
    return getOffset(axis, rise, direction);
}

void TControlPanelCommands::setTapOffPointToZero(int axis, ProbeDirection direction)
{
    if (TouchPlateTestFailed())
        return;
    const TAxes before = CommandStack->getPosition();
    PromptToDetectTouchplate = true;
    const TAxes p = getTapOffPointAxes(axis, RiseFirst::No, direction);
    // Exact equality with the starting coordinate means nothing was probed, and the zero is left
    // as it was.
    if (p[axis] != before[axis])
        setAxisToZero(axis, p);
}

void TControlPanelCommands::setTapOffPointToZero()
{
    CommandStack->stopMovement = false;
    const int axis = getSafeAxis();
    // Probing goes in the positive direction only for axis 0 on a sideways lathe mount on the
    // right with the A axis on. Every other case probes in the negative direction.
    const bool positive = Preferences->getMountPosition() == MountedSidewaysLatheOnRight && AAxisOn && axis == 0;
    setTapOffPointToZero(axis, positive ? ProbeDirection::Positive : ProbeDirection::Negative);
}

void TControlPanelCommands::setMaterialCenter()
{
    const double u = TKVX::ensureGlobal().UnitConversion;
    // Nothing probed (no contact, a stop, a cancel) ends the search where it stands.
    auto probe = [this](int axis, ProbeDirection direction, double &found) {
        const double before = CommandStack->getPosition()[axis];
        found = getTapOffPoint(axis, RiseFirst::No, direction);
        return found != before;
    };
    CommandStack->stopMovement = false;
    double y1 = 0, x1 = 0, y2 = 0, x2 = 0;
    // The first side is found along Y in the positive direction before the size is asked for. The
    // size dialog's results are read only after it closes.
    if (!probe(1, ProbeDirection::Positive, y1))
        return;
    {
        TfrmMaterialSize size(m_form);
        size.exec();
    }
    // Sizes are converted into machine units. Half of each is the step from a found side to the
    // middle of the piece.
    const double sx = SizeX * u, sy = SizeY * u, sz = SizeZ * u;
    const double hx = sx / 2, hy = sy / 2;

    TAxes p = CommandStack->getPosition();
    p[1] = y1 + hy;
    p[2] += sz;
    // Lifts by the material height, then steps past the far X side by half the width plus one
    // unit, then drops back down to probe toward the material.
    p[0] += hx + 1 * u;
    MoveToPosition(p);
    p[2] -= sz;
    MoveToPosition(p);
    if (!probe(0, ProbeDirection::Negative, x1))
        return;

    // Returns to the middle in X before going round to the far Y side. The margin there is 0.75
    // unit instead of 1.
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
    // From x1 - hx this goes past the other X side. For example, with u = 1, sx = 100 and x1 =
    // 120, it moves 70 → 19.25, beyond a side at 20.
    p[0] -= hx + 0.75 * u;
    MoveToPosition(p);
    p[2] -= sz;
    MoveToPosition(p);
    if (!probe(0, ProbeDirection::Positive, x2))
        return;

    // The centre is the midpoint of opposite sides. For example, x1 = 120 and x2 = 20 give 70, and
    // y1 = 10 and y2 = 90 give 50. The router then lifts by the material height.
    p[0] = (x1 + x2) / 2;
    p[1] = (y1 + y2) / 2;
    p[2] += sz;
    MoveToPosition(p);
}
