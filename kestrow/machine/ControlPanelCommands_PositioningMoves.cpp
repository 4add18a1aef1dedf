// Point-to-point moves the program itself commands: rise to a safe height, rotate, travel, descend;
// the short retract from the material; the move to the job's start.

#include "controller/ControlPanelCommands.h"

#include "machine/MachineHelpers.h"

#include "controller/ControlPanelView.h"
#include "controller/DrovoLink.h"
#include "core/CommandStack.h"
#include "core/Dialogs.h"
#include "core/Exceptions.h"
#include "gcode/KVX.h"
#include "gcode/NumberText.h"
#include "settings/PreferencesObject.h"

#include <QCoreApplication>
#include <QLocale>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// Moves the router between absolute positions in three stages: setClearancePosition lifts the
// current point and the target to one common value on the safe axis,
// MoveToPositionWithClearanceOverride rises, turns the A axis if needed and travels at that
// height, and MoveToPosition comes back down to the target. Every stage goes through
// MoveToPositionWithDetails, which sends a masked move and then blocks in waitWhileMoving, so a
// lost connection throws out of the whole operation. recomputeModeFlags has to run before the
// geometry is used, because AAxisOn and VirtualZeroOn choose the safe axis, the direction toward
// the material and the clearance height. Lengths stored in inches are converted to millimetres
// before use.
constexpr double MillimetresPerInch = 25.4;
// Extra room above the touch plate, in inches.
constexpr double PlateClearanceInches = 0.05;
// 1.27 mm, which is the inch allowance expressed in the millimetres the moves use.
constexpr double PlateClearance = PlateClearanceInches * MillimetresPerInch;
// JogCNC multiplies this by MillimetresPerInch, so the retract is sent at 3048.
constexpr double RetractSpeedInches = 120;

QString shortest(double value) {
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

} // namespace

namespace machine {

TGCodeAxes block(const TAxes &axes) {
    return padAxesWithZero(axes);
}

void setStopModeNone() {
    DrovoLink::setStopModeNone(DrovoLink::Retry::Once);
}

void setFeedRateOverride(int32_t percent) {
    DrovoLink::setFeedRateOverride(percent);
}

QString shortestText(double value) {
    QString text = QString::number(value, 'g', QLocale::FloatingPointShortest);
    // Uses the same digits as shortest but the locale's separator, so 1.5 shows as "1,5" where
    // that separator is a comma.
    text.replace(QLatin1Char('.'), QChar(localeDecimalSeparator()));
    return text;
}

QString applicationTitle() {
    const QString name = QCoreApplication::applicationName();
    // Falls back to the fixed title when the application name is empty.
    return name.isEmpty() ? QStringLiteral("Kestrow") : name;
}

} // namespace machine

void TControlPanelCommands::recomputeModeFlags() {
    // Without a window there are no boxes to read: the flags stay as the caller set them.
    if (!m_view)
        return;
    VirtualZeroOn = m_view->virtualViewOn();
    // The virtual table wins over the fourth axis: when both boxes are ticked, only VirtualZeroOn
    // is set.
    AAxisOn = m_view->fourthAxisOn() && !VirtualZeroOn;
}

int TControlPanelCommands::getSafeAxis() const {
    // Returns index 0 (X) when the lathe is on and the router lies sideways, otherwise 2 (Z).
    // Clearance, probing and the 30 % approach cap all act on this axis.
    return AAxisOn && Preferences->getRouterPosition() == MountedSideways ? 0 : 2;
}

bool TControlPanelCommands::isSidewaysRightMount() const {
    // In this mount the callers flip their sign: the approach toward the material is +1 and the
    // clearance coordinate is negative.
    return AAxisOn && Preferences->getMountPosition() == MountedSidewaysLatheOnRight;
}

namespace {
double inMillimetres(const TPreferencesObject &p, double stored) {
    // Scales inch values, so 0.5 in becomes 12.7 mm; millimetre values pass through unchanged.
    return p.DefaultUnit == UsInches ? stored * MillimetresPerInch : stored;
}
} // namespace

double TControlPanelCommands::getSafeHeightUp() const {
    return inMillimetres(*Preferences, Preferences->SafeHeightUp);
}
double TControlPanelCommands::getAAxisSafeHeight() const {
    return inMillimetres(*Preferences, Preferences->SafeHeightAAxis);
}
double TControlPanelCommands::getTouchPlateThickness() const {
    return inMillimetres(*Preferences, Preferences->TouchPlateThickness);
}
double TControlPanelCommands::getAAxisLatheRadius() const {
    return inMillimetres(*Preferences, Preferences->LatheChuckRadius);
}
double TControlPanelCommands::getAAxisLatheRadius2() const {
    return inMillimetres(*Preferences, Preferences->LatheChuckRadius2);
}
double TControlPanelCommands::getProbeMaxTravel() const {
    return inMillimetres(*Preferences, Preferences->ProbeMaxTravel);
}

bool TControlPanelCommands::samePosition(const TAxes &a, const TAxes &b, double tolerance,
                                         int lastAxis) const {
    // Without the fourth axis, the A reading is left out of the comparison.
    if (lastAxis == 3 && !AAxisOn)
        lastAxis = 2;
    for (int i = 0; i <= lastAxis; ++i) {
        // A must match exactly, while each linear axis must differ by strictly less than
        // tolerance.
        const bool same = i == 3 ? a[3] == b[3] : std::abs(a[i] - b[i]) < tolerance;
        if (!same)
            return false;
    }
    return true;
}

bool TControlPanelCommands::sameSteps(const TAxes &a, const TAxes &b, double toleranceInSteps,
                                      int lastAxis) const {
    if (lastAxis == 3 && !AAxisOn)
        lastAxis = 2;
    for (int i = 0; i <= lastAxis; ++i) {
        if (i == 3) {
            if (a[3] != b[3])
                return false;
            continue;
        }
        // Comparing in steps makes the tolerance independent of units. With 200 steps per unit, a
        // difference of 0.000004 is 0.0008 steps, which is under a 0.001 tolerance.
        const double spu = std::abs(drovoConfiguration.StepsPerUnit[i]);
        // Written as a negated less-than so that a NaN difference counts as not the same.
        if (!(std::abs(a[i] * spu - b[i] * spu) < toleranceInSteps))
            return false;
    }
    return true;
}

void TControlPanelCommands::CheckStepJog(int axis, int direction) {
    // JogSpeed::None leaves the previous percentage in place.
    switch (jog.speed) {
    case JogSpeed::Fast:
        JogVelocityPercentage = 100;
        break;
    case JogSpeed::Medium:
    case JogSpeed::Step:
        JogVelocityPercentage = 50;
        break;
    case JogSpeed::Slow:
        JogVelocityPercentage = 10;
        break;
    case JogSpeed::None:
        break;
    }
    // Only percentages above 10 are capped. Fast's 100 and Medium's or Step's 50 become 30 when
    // approaching on the safe axis, and Slow's 10 stays.
    const int towardMaterial = isSidewaysRightMount() ? +1 : -1;
    // Approaching the material is never done at more than 30 %: a misjudged height must not crash the bit.
    if (JogVelocityPercentage > 10 && axis == getSafeAxis() && direction == towardMaterial)
        JogVelocityPercentage = 30;
}

void TControlPanelCommands::waitWhileMoving() {
    // The record still holds the read from before the move was sent; waiting on it would end at once.
    CommandStack->updateStatus();
    CommandStack->WaitWhile(TCommandStack::WhileMotionInProgress);
    // A good connection re-arms the message, so a later loss is reported again.
    if (CommandStack->Status.IsConnected) {
        connectionLossReported = false;
        return;
    }
    // Motion reads as ended when the controller is gone: the operation must not carry on as if
    // it had arrived. One message per loss, however many moves of the operation notice it.
    if (!connectionLossReported) {
        connectionLossReported = true;
        Dialogs::instance().tell(machine::ConnectionLostText, QStringLiteral("Connection lost"),
                                 DialogKind::Error);
    }
    // Throws even when the dialog was skipped, so every move of the operation stops and not only
    // the first one that noticed the loss.
    throw ToldException(machine::ConnectionLostText);
}

void TControlPanelCommands::MoveToPositionWithDetails(double speed, const TAxes &target, int32_t mask) {
    // Makes up to two passes, each reading the position first. On the second pass the remaining X,
    // Y and Z difference is logged at full precision before the move is sent again.
    for (int pass = 1; pass <= 2; ++pass) {
        const TAxes c = CommandStack->getPosition();
        if (samePosition(c, target, 0.0, 3))
            continue;
        if (pass == 2)
            PodLog(
                QString::asprintf("move %d %.15f %.15f %.15f **********************************************",
                                  pass, c[0] - target[0], c[1] - target[1], c[2] - target[2]));
        const TGCodeAxes b = machine::block(target);
        DrovoLink::startAccelerationMasked(speed, b, mask, 0, DrovoLink::Retry::No);
        waitWhileMoving();
    }
    // Ends with a status refresh run through the command stack and one further wait, whichever
    // pass was the last.
    CommandStack->RunCommand([this] { CommandStack->updateStatus(); });
    waitWhileMoving();
}

// Fills rise (from the current position) and travel (from the caller's target) so that both carry
// the same safe-axis value, the height to reach before any sideways travel. With SkipWhenInPlace,
// when the two other linear axes already match, rise simply takes travel's safe-axis value and the
// result is a plain move along the safe axis.
void TControlPanelCommands::setClearancePosition(TAxes &rise, TAxes &travel, ClearanceCheck check,
                                                 WorkAllowance allowance) {
    recomputeModeFlags();
    rise = CommandStack->getPosition();
    const int s = getSafeAxis();
    if (check == ClearanceCheck::SkipWhenInPlace) {
        const bool inPlace = AAxisOn && Preferences->getRouterPosition() == MountedSideways
                                 ? rise[1] == travel[1] && rise[2] == travel[2]
                                 : rise[0] == travel[0] && rise[1] == travel[1];
        if (inPlace) {
            rise[s] = travel[s];
            return;
        }
    }
    double h = AAxisOn ? getAAxisSafeHeight() : getSafeHeightUp();
    // The height is never below the plate plus 1.27 mm: with a 5 mm safe height and a 15 mm plate,
    // h is 16.27.
    h = std::max(h, getTouchPlateThickness() + PlateClearance);
    // Over the lathe the router must clear the chuck, not only the axis.
    if (AAxisOn && LineAAxis.PivotPointIsSet && allowance == WorkAllowance::With)
        h += std::max(getAAxisLatheRadius(), getAAxisLatheRadius2());
    if (isSidewaysRightMount()) {
        // Here the clearance lies at -h, and both points end on the lower of the two values. For
        // example, h 10, rise -3 and travel -20 give -20 for both.
        const double c = -h;
        if (c < rise[s])
            rise[s] = c;
        rise[s] = travel[s] = std::min(rise[s], travel[s]);
        return;
    }
    // Over the virtual table the surface may rise above the origin's: clear its highest point.
    const double c = VirtualZeroOn && allowance == WorkAllowance::With ? Triangles.getHighPoint() + h : h;
    // Both points are raised to at least c and then to the higher of the two. With c 13, rise 2
    // and travel 20, both become 20; with travel 0, both would become 13.
    rise[s] = std::max(rise[s], c);
    travel[s] = std::max(travel[s], c);
    rise[s] = travel[s] = std::max(rise[s], travel[s]);
}

void TControlPanelCommands::MoveToPositionWithClearanceOverride(const TAxes &target) {
    TAxes r = CommandStack->getPosition();
    TAxes p = target;
    const int s = getSafeAxis();
    // Counts the axes other than the safe one that differ, A included. When only the safe axis
    // differs, the method returns without moving.
    int differing = 0;
    for (int i = 0; i < 4; ++i)
        if (i != s && r[i] != p[i])
            ++differing;
    if (differing == 0)
        return;
    // From here on, r and p hold clearance height, and p is the point above the target rather than
    // the target itself.
    setClearancePosition(r, p, ClearanceCheck::SkipWhenInPlace, WorkAllowance::With);
    CheckStepJog(2, +1);
    const double v = JogVelocityPercentage / 100.0 * drovoConfiguration.Max3DVelocity;
    MoveToPositionWithDetails(v, r, AxesMaskXYZ);
    if (AAxisOn && r[3] != p[3]) {
        CheckStepJog(3, +1);
        // Converts the linear speed into degrees on a circle of AJogDiameter: v 1000 with a
        // diameter of 100 gives 1000·360/(π·100) ≈ 1146.
        MoveToPositionWithDetails(v * 360 / (std::numbers::pi * BasicConfiguration.AJogDiameter), p,
                                  AxesMaskA);
    }
    CheckStepJog(0, +1);
    // Travels at clearance height to the point above the target.
    MoveToPositionWithDetails(JogVelocityPercentage / 100.0 * drovoConfiguration.Max3DVelocity, p,
                              AxesMaskXYZ);
}

void TControlPanelCommands::MoveToPosition(const TAxes &target) {
    // A jog loop owns the axes; an absolute move now would fight it.
    if (IsJogging)
        return;
    MoveToPositionWithClearanceOverride(target);
    // When Z is the safe axis and the mount is not a right-side lathe, this descent counts as an
    // approach, so CheckStepJog caps it at 30 %.
    CheckStepJog(2, -1);
    MoveToPositionWithDetails(JogVelocityPercentage / 100.0 * drovoConfiguration.Max3DVelocity, target,
                              AxesMaskXYZ);
    waitWhileMoving();
}

// Scales speedInches to millimetres, and sends components marked -999 or outside the mask as 0. A
// failure raised as Exception is added to DebugList and not passed on to the caller.
void TControlPanelCommands::JogCNC(double speedInches, const TAxes &vector, int32_t mask, int32_t mode) {
    try {
        const double v = speedInches * MillimetresPerInch;
        if (mode == 2)
            machine::setStopModeNone();
        TGCodeAxes b{};
        for (int i = 0; i < 4; ++i)
            b[i] = vector[i] != -999 && (mask & (1 << i)) ? vector[i] : 0.0;
        DrovoLink::startAccelerationMasked(v, b, mask, 1, DrovoLink::Retry::No);
        waitWhileMoving();
    } catch (const Exception &e) {
        DebugList.append(QStringLiteral("Jog : ") + e.message());
    }
}

void TControlPanelCommands::MoveAwayFromMaterial() {
    CommandStack->stopMovement = false;
    // Converts to inches and back: a 12.7 mm plate is 0.5 in, plus 0.05 gives 0.55 in, so the
    // retract is 13.97 mm along the safe axis, negated on a right-side lathe mount.
    const double d = getTouchPlateThickness() / MillimetresPerInch;
    const int s = getSafeAxis();
    TAxes vector = getAxesOfZero();
    vector[s] = (d + PlateClearanceInches) * MillimetresPerInch * (isSidewaysRightMount() ? -1 : 1);
    JogCNC(RetractSpeedInches, vector, s == 0 ? AxesMaskX : AxesMaskZ, 2);
}

void TControlPanelCommands::JogCloserToMaterial() {
    setJogSpeed(JogSpeed::Medium);
    CommandStack->stopMovement = false;
    // Moves along the safe axis toward the material: Z down by default, X down when X is safe, and
    // X up on a right-side lathe mount.
    int axis = 2;
    int direction = -1;
    if (isSidewaysRightMount()) {
        axis = 0;
        direction = +1;
    } else if (getSafeAxis() == 0) {
        axis = 0;
    }
    StartJog(axis, direction, 0);
}

void TControlPanelCommands::setStepCoordinates(const TAxes &target, int axis) {
    try {
        // Takes the speed from this one axis's maximum, and the mask moves only that axis. Nothing
        // waits here; probeFrom waits after this returns.
        const double v = JogVelocityPercentage / 100.0 * drovoConfiguration.MaxVelocity[axis];
        const TGCodeAxes b = machine::block(target);
        DrovoLink::startAccelerationMasked(v, b, 1 << axis, 0, DrovoLink::Retry::No);
        RefreshStatusAndControls();
    } catch (const SoftStopException &) {
        // A soft stop is handed to the command stack and not rethrown, so the override below is
        // still restored.
        CommandStack->HandleSoftStop();
    }
    // The override set just before (probing's 5 %) only had to hold until the move started.
    machine::setFeedRateOverride(feedRateToRestore);
}

void TControlPanelCommands::GotoAxesForVirtualRun(TAxes target) {
    // Only a target below Z 0 triggers the question; refusing keeps X, Y and A and moves to Z 0
    // instead. The coordinates shown are divided by UnitConversion into display units.
    if (target[2] < 0) {
        const double u = TKVX::ensureGlobal().UnitConversion;
        const QString text = QStringLiteral("Moving to new height: @x=[") + shortest(target[0] / u) +
                             QStringLiteral("] y=[") + shortest(target[1] / u) + QStringLiteral("] z=[") +
                             shortest(target[2] / u) + QStringLiteral("].") + QLatin1Char('\n') +
                             QStringLiteral("Do you want the height set for you now?");
        const DialogButton answer = Dialogs::instance().ask(
            text, QStringLiteral("Confirm"), DialogKind::Information, DialogButton::Yes | DialogButton::No);
        if (answer != DialogButton::Yes)
            target[2] = 0;
    }
    MoveToPosition(target);
    RefreshPosition();
}

void TControlPanelCommands::MoveToZeroButtonClickTask() {
    recomputeModeFlags();
    CommandStack->stopMovement = false;
    TAxes zero = getAxesOfZero();
    TAxes r{};
    // On the virtual table, the zero point is lifted to clearance before it becomes the offset. On
    // the lathe, runOffset must already come from the probed chuck ends.
    if (VirtualZeroOn) {
        setClearancePosition(r, zero, ClearanceCheck::SkipWhenInPlace, WorkAllowance::With);
        setOffset(zero);
    } else if (AAxisOn) {
        // The start on the lathe comes from its probed ends (the automatic offset), not from 0, 0, 0.
        if (!LineAAxis.ReadyToRun) {
            Dialogs::instance().tell(
                QStringLiteral("Offset for AAxis must be set using [set buttons] in Jog Panel to tap off "
                               "chucks before user can move to position"),
                QStringLiteral("A Axis"), DialogKind::Warning);
            return;
        }
    } else {
        setOffset(zero);
    }
    TAxes p = runOffset;
    setClearancePosition(r, p, ClearanceCheck::SkipWhenInPlace, WorkAllowance::With);
    // With the preference on, the first click stops above the start at p. A click made while
    // already there finds p within 0.001 steps of r and goes down to runOffset itself. Without the
    // preference, every click goes straight to runOffset.
    if (Preferences->SecondClickToMaterial && !sameSteps(p, r, 0.001, 3))
        MoveToPosition(p);
    else
        MoveToPosition(runOffset);
}
