// Point-to-point moves the program itself commands: rise to a safe height, rotate, travel, descend;
// the short retract from the material; the move to the job's start.

#include "machine/MachineMotion.h"

#include "controller/ControlPanelContext.h"
#include "machine/RotaryAxis.h"
#include "machine/Jogging.h"

#include "controller/ControlPanelView.h"
#include "controller/DrovoLink.h"
#include "controller/MachineDialogs.h"
#include "core/CommandStack.h"
#include "core/Dialogs.h"
#include "core/Exceptions.h"
#include "core/HandleEvents.h"
#include "gcode/KVX.h"
#include "gcode/NumberFormatError.h"
#include "gcode/NumberText.h"
#include "machine/MachineHelpers.h"
#include "settings/PreferencesObject.h"

#include <QCoreApplication>
#include <QLocale>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double MillimetresPerInch = 25.4;
// Extra room above the touch plate, in inches.
constexpr double PlateClearanceInches = 0.05;
// 0.05 in becomes 1.27 mm: the least room that setClearancePosition keeps above the touch plate,
// and part of the retract distance in MoveAwayFromMaterial.
constexpr double PlateClearance = PlateClearanceInches * MillimetresPerInch;
// JogCNC multiplies this by MillimetresPerInch before sending it, so 120 becomes 3048.
constexpr double RetractSpeedInches = 120;

// Keeps the '.' separator whatever the locale, unlike machine::shortestText; only the virtual-run
// height question uses it.
QString shortest(double value) {
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

} // namespace

namespace machine {

// Turns the four axes into the block type that the link's move and position calls take, by way of
// padAxesWithZero.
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
    text.replace(QLatin1Char('.'), QChar(localeDecimalSeparator()));
    return text;
}

// An empty application name falls back to the fixed title, so message boxes never get a blank
// caption.
QString applicationTitle() {
    const QString name = QCoreApplication::applicationName();
    return name.isEmpty() ? QStringLiteral("Kestrow") : name;
}

} // namespace machine

// The virtual view wins over the fourth axis: with both boxes ticked, AAxisOn is false and
// VirtualZeroOn is true.
void MachineMotion::recomputeModeFlags() {
    // Without a window there are no boxes to read: the flags stay as the caller set them.
    if (!panel.hasView())
        return;
    panel.VirtualZeroOn = panel.view()->virtualViewOn();
    panel.AAxisOn = panel.view()->fourthAxisOn() && !panel.VirtualZeroOn;
}

// The safe axis is X (0) only when the A axis is on and the router is mounted sideways; in every
// other case it is Z (2). Clearance, retract and approach speed all act on this axis.
int MachineMotion::getSafeAxis() const {
    return panel.AAxisOn && panel.Preferences->getRouterPosition() == MountedSideways ? 0 : 2;
}

// On this mount the material lies in the + direction of the safe axis rather than the − direction,
// so callers flip their signs and the clearance becomes a negative coordinate.
bool MachineMotion::isSidewaysRightMount() const {
    return panel.AAxisOn && panel.Preferences->getMountPosition() == MountedSidewaysLatheOnRight;
}

namespace {
// Preferences are stored in DefaultUnit and every getter below returns millimetres, e.g. a stored
// 0.5 in inches gives 12.7.
double inMillimetres(const TPreferencesObject &p, double stored) {
    return p.DefaultUnit == UsInches ? stored * MillimetresPerInch : stored;
}
} // namespace

double MachineMotion::getSafeHeightUp() const {
    return inMillimetres(*panel.Preferences, panel.Preferences->SafeHeightUp);
}
double MachineMotion::getAAxisSafeHeight() const {
    return inMillimetres(*panel.Preferences, panel.Preferences->SafeHeightAAxis);
}
double MachineMotion::getTouchPlateThickness() const {
    return inMillimetres(*panel.Preferences, panel.Preferences->TouchPlateThickness);
}
double MachineMotion::getAAxisLatheRadius() const {
    return inMillimetres(*panel.Preferences, panel.Preferences->LatheChuckRadius);
}
double MachineMotion::getAAxisLatheRadius2() const {
    return inMillimetres(*panel.Preferences, panel.Preferences->LatheChuckRadius2);
}
double MachineMotion::getProbeMaxTravel() const {
    return inMillimetres(*panel.Preferences, panel.Preferences->ProbeMaxTravel);
}

// Linear axes match only when their difference is strictly below tolerance, while A must be
// exactly equal; with the A axis off, a lastAxis of 3 is cut to 2 so A is ignored.
bool MachineMotion::samePosition(const TAxes &a, const TAxes &b, double tolerance, int lastAxis) const {
    if (lastAxis == 3 && !panel.AAxisOn)
        lastAxis = 2;
    for (int i = 0; i <= lastAxis; ++i) {
        const bool same = i == 3 ? a[3] == b[3] : std::abs(a[i] - b[i]) < tolerance;
        if (!same)
            return false;
    }
    return true;
}

// Like samePosition, but linear differences are measured in motor steps (|a−b|·|StepsPerUnit|),
// e.g. at 1000 steps per unit a tolerance of 0.001 steps allows 0.000001 units.
bool MachineMotion::sameSteps(const TAxes &a, const TAxes &b, double toleranceInSteps, int lastAxis) const {
    if (lastAxis == 3 && !panel.AAxisOn)
        lastAxis = 2;
    for (int i = 0; i <= lastAxis; ++i) {
        if (i == 3) {
            if (a[3] != b[3])
                return false;
            continue;
        }
        const double spu = std::abs(panel.drovoConfiguration.StepsPerUnit[i]);
        if (!(std::abs(a[i] * spu - b[i] * spu) < toleranceInSteps))
            return false;
    }
    return true;
}

// The jog speed picks the percentage: Fast 100, Medium and Step 50, Slow 10, and None leaves it
// unchanged. Then a move along the safe axis toward the material is cut to 30 %, e.g. Fast on Z in
// −1 gives 30, while Slow stays at 10.
void MachineMotion::CheckStepJog(int axis, int direction) {
    switch (panel.jogging().jog.speed) {
    case JogSpeed::Fast:
        panel.JogVelocityPercentage = 100;
        break;
    case JogSpeed::Medium:
    case JogSpeed::Step:
        panel.JogVelocityPercentage = 50;
        break;
    case JogSpeed::Slow:
        panel.JogVelocityPercentage = 10;
        break;
    case JogSpeed::None:
        break;
    }
    const int towardMaterial = isSidewaysRightMount() ? +1 : -1;
    // Approaching the material is never done at more than 30 %: a misjudged height must not crash the bit.
    if (panel.JogVelocityPercentage > 10 && axis == getSafeAxis() && direction == towardMaterial)
        panel.JogVelocityPercentage = 30;
}

void MachineMotion::waitWhileMoving() {
    // The record still holds the read from before the move was sent; waiting on it would end at once.
    panel.CommandStack->updateStatus();
    panel.CommandStack->WaitWhile(TCommandStack::WhileMotionInProgress);
    // A successful wait clears the flag, so a later, separate loss gets its own message.
    if (panel.CommandStack->Status.IsConnected) {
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
    // The exception is thrown even when the message was already shown for this loss, so each move
    // of the operation still stops.
    throw ToldException(machine::ConnectionLostText);
}

// Runs up to two passes; each pass reads the position and sends an absolute masked move to target
// (mode 0), then waits. A pass whose start samePosition accepts is skipped, and a second pass that
// moves logs how far off the first left it.
void MachineMotion::MoveToPositionWithDetails(double speed, const TAxes &target, int32_t mask) {
    for (int pass = 1; pass <= 2; ++pass) {
        const TAxes c = panel.CommandStack->getPosition();
        if (samePosition(c, target, 0.0, 3))
            continue;
        if (pass == 2)
            panel.PodLog(
                QString::asprintf("move %d %.15f %.15f %.15f **********************************************",
                                  pass, c[0] - target[0], c[1] - target[1], c[2] - target[2]));
        const TGCodeAxes b = machine::block(target);
        DrovoLink::startAccelerationMasked(speed, b, mask, 0, DrovoLink::Retry::No);
        waitWhileMoving();
    }
    // The final status read runs as a command-stack task so that getPosition afterwards reflects
    // where the move ended.
    panel.CommandStack->RunCommand([this] { panel.CommandStack->updateStatus(); });
    waitWhileMoving();
}

// Both points come out with the same safe-axis coordinate; rise is reset to the current position
// first. Example: safe height 12.7 mm and plate 12.7 mm give h = max(12.7, 12.7 + 1.27) = 13.97.
void MachineMotion::setClearancePosition(TAxes &rise, TAxes &travel, ClearanceCheck check,
                                         WorkAllowance allowance) {
    recomputeModeFlags();
    rise = panel.CommandStack->getPosition();
    const int s = getSafeAxis();
    if (check == ClearanceCheck::SkipWhenInPlace) {
        // The in-place test compares the two non-safe linear axes: Y and Z when sideways, X and Y
        // otherwise. When they already match, rise just takes travel's safe coordinate and no
        // extra clearance is added.
        const bool inPlace = panel.AAxisOn && panel.Preferences->getRouterPosition() == MountedSideways
                                 ? rise[1] == travel[1] && rise[2] == travel[2]
                                 : rise[0] == travel[0] && rise[1] == travel[1];
        if (inPlace) {
            rise[s] = travel[s];
            return;
        }
    }
    double h = panel.AAxisOn ? getAAxisSafeHeight() : getSafeHeightUp();
    h = std::max(h, getTouchPlateThickness() + PlateClearance);
    // Over the lathe the router must clear the chuck, not only the axis.
    if (panel.AAxisOn && panel.LineAAxis.PivotPointIsSet && allowance == WorkAllowance::With)
        h += std::max(getAAxisLatheRadius(), getAAxisLatheRadius2());
    // Here clearance is −h and "higher" means more negative, so both points take the smaller of
    // the two values.
    if (isSidewaysRightMount()) {
        const double c = -h;
        if (c < rise[s])
            rise[s] = c;
        rise[s] = travel[s] = std::min(rise[s], travel[s]);
        return;
    }
    // Over the virtual table the surface may rise above the origin's: clear its highest point.
    const double c =
        panel.VirtualZeroOn && allowance == WorkAllowance::With ? panel.Triangles.getHighPoint() + h : h;
    rise[s] = std::max(rise[s], c);
    travel[s] = std::max(travel[s], c);
    // Neither point is ever lowered: each takes the larger of its own coordinate, the clearance
    // and the other point's coordinate.
    rise[s] = travel[s] = std::max(rise[s], travel[s]);
}

// Returns without moving when only the safe axis differs. Otherwise it rises, then turns A if
// needed, then travels to the target with its safe axis held at clearance; the descent is left to
// MoveToPosition.
void MachineMotion::MoveToPositionWithClearanceOverride(const TAxes &target) {
    TAxes r = panel.CommandStack->getPosition();
    TAxes p = target;
    const int s = getSafeAxis();
    int differing = 0;
    for (int i = 0; i < 4; ++i)
        if (i != s && r[i] != p[i])
            ++differing;
    if (differing == 0)
        return;
    setClearancePosition(r, p, ClearanceCheck::SkipWhenInPlace, WorkAllowance::With);
    CheckStepJog(2, +1);
    // The speed is a percentage of the 3D maximum, set by CheckStepJog for a rise on Z in + (never
    // the approach cap unless + is toward the material).
    const double v = panel.JogVelocityPercentage / 100.0 * panel.drovoConfiguration.Max3DVelocity;
    MoveToPositionWithDetails(v, r, AxesMaskXYZ);
    if (panel.AAxisOn && r[3] != p[3]) {
        CheckStepJog(3, +1);
        // The linear speed becomes degrees by dividing by the jog circumference π·D per 360°, e.g.
        // 600 with D = 50 gives about 1375.
        MoveToPositionWithDetails(v * 360 / (std::numbers::pi * panel.BasicConfiguration.AJogDiameter), p,
                                  AxesMaskA);
    }
    CheckStepJog(0, +1);
    MoveToPositionWithDetails(panel.JogVelocityPercentage / 100.0 * panel.drovoConfiguration.Max3DVelocity, p,
                              AxesMaskXYZ);
}

// Same rise, turn and travel as MoveToPositionWithClearanceOverride, but the clearance is always
// applied. The turn target is the risen point with only A changed, so nothing but A moves in that
// step.
void MachineMotion::MoveAboveAtClearance(const TAxes &target) {
    // A jog loop owns the axes; an absolute move now would fight it.
    if (panel.IsJogging)
        return;
    TAxes rise = panel.CommandStack->getPosition();
    TAxes over = target;
    setClearancePosition(rise, over, ClearanceCheck::Always, WorkAllowance::With);
    CheckStepJog(2, +1);
    const double v = panel.JogVelocityPercentage / 100.0 * panel.drovoConfiguration.Max3DVelocity;
    MoveToPositionWithDetails(v, rise, AxesMaskXYZ);
    if (panel.AAxisOn && rise[3] != over[3]) {
        CheckStepJog(3, +1);
        TAxes turned = rise;
        turned[3] = over[3];
        MoveToPositionWithDetails(v * 360 / (std::numbers::pi * panel.BasicConfiguration.AJogDiameter),
                                  turned, AxesMaskA);
    }
    CheckStepJog(0, +1);
    MoveToPositionWithDetails(panel.JogVelocityPercentage / 100.0 * panel.drovoConfiguration.Max3DVelocity,
                              over, AxesMaskXYZ);
    waitWhileMoving();
}

// Travels at clearance and then descends to target. The descent speed is chosen as for Z in −1,
// which CheckStepJog caps at 30 % when Z is the safe axis and not on the right-hand sideways
// mount.
void MachineMotion::MoveToPosition(const TAxes &target) {
    // A jog loop owns the axes; an absolute move now would fight it.
    if (panel.IsJogging)
        return;
    MoveToPositionWithClearanceOverride(target);
    CheckStepJog(2, -1);
    MoveToPositionWithDetails(panel.JogVelocityPercentage / 100.0 * panel.drovoConfiguration.Max3DVelocity,
                              target, AxesMaskXYZ);
    waitWhileMoving();
}

// The speed is given in inches and converted. Mode only decides whether the stop mode is cleared
// first; the link call itself always gets mode 1. Errors are logged to DebugList rather than
// passed on.
void MachineMotion::JogCNC(double speedInches, const TAxes &vector, int32_t mask, int32_t mode) {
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
        panel.DebugList.append(QStringLiteral("Jog : ") + e.message());
    }
}

// Retracts by the plate thickness plus 0.05 in along the safe axis. For example, a 12.7 mm plate
// gives 0.5 + 0.05 = 0.55 in, which is 13.97 mm, and the sign is negative on the right-hand
// sideways mount.
void MachineMotion::MoveAwayFromMaterial() {
    panel.CommandStack->stopMovement = false;
    const double d = getTouchPlateThickness() / MillimetresPerInch;
    const int s = getSafeAxis();
    TAxes vector = getAxesOfZero();
    vector[s] = (d + PlateClearanceInches) * MillimetresPerInch * (isSidewaysRightMount() ? -1 : 1);
    JogCNC(RetractSpeedInches, vector, s == 0 ? AxesMaskX : AxesMaskZ, 2);
}

// Starts a continuous jog at Medium toward the material: Z down normally, X −1 when sideways, X +1
// on the right-hand mount. CheckStepJog in StartJog then caps it at 30 %.
void MachineMotion::JogCloserToMaterial() {
    panel.jogging().setJogSpeed(JogSpeed::Medium);
    panel.CommandStack->stopMovement = false;
    int axis = 2;
    int direction = -1;
    if (isSidewaysRightMount()) {
        axis = 0;
        direction = +1;
    } else if (getSafeAxis() == 0) {
        axis = 0;
    }
    panel.jogging().StartJog(axis, direction, 0);
}

// Sends an absolute single-axis move and returns without waiting. The override is restored after
// the try, so it is restored whether the move started or a soft stop was handled.
void MachineMotion::setStepCoordinates(const TAxes &target, int axis) {
    try {
        const double v = panel.JogVelocityPercentage / 100.0 * panel.drovoConfiguration.MaxVelocity[axis];
        const TGCodeAxes b = machine::block(target);
        DrovoLink::startAccelerationMasked(v, b, 1 << axis, 0, DrovoLink::Retry::No);
        panel.RefreshStatusAndControls();
    } catch (const SoftStopException &) {
        panel.CommandStack->HandleSoftStop();
    }
    // The override set just before (probing's 5 %) only had to hold until the move started.
    machine::setFeedRateOverride(feedRateToRestore);
}

// A target below Z 0 is shown in display units and confirmed; any answer but Yes moves to height 0
// instead. Target is a copy, so the caller's point is untouched.
void MachineMotion::GotoAxesForVirtualRun(TAxes target) {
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
    panel.RefreshPosition();
}

// With the virtual view, zero's safe axis is first lifted to clearance and that point becomes the
// offset. With the A axis, an offset must already come from the lathe line. Otherwise the offset
// is set to zero itself.
void MachineMotion::MoveToZeroButtonClickTask() {
    recomputeModeFlags();
    panel.CommandStack->stopMovement = false;
    TAxes zero = getAxesOfZero();
    TAxes r{};
    if (panel.VirtualZeroOn) {
        setClearancePosition(r, zero, ClearanceCheck::SkipWhenInPlace, WorkAllowance::With);
        setOffset(zero);
    } else if (panel.AAxisOn) {
        // The start on the lathe comes from its probed ends (the automatic offset), not from 0, 0, 0.
        if (!panel.LineAAxis.ReadyToRun) {
            Dialogs::instance().tell(
                QStringLiteral("Offset for AAxis must be set using [set buttons] in Jog Panel to tap off "
                               "chucks before user can move to position"),
                QStringLiteral("A Axis"), DialogKind::Warning);
            return;
        }
    } else {
        setOffset(zero);
    }
    TAxes p = panel.runOffset;
    setClearancePosition(r, p, ClearanceCheck::SkipWhenInPlace, WorkAllowance::With);
    // p is the offset with its safe axis at clearance. With SecondClickToMaterial, the first press
    // stops there; once r, the present position lifted to clearance, matches p within 0.001 steps,
    // the next press goes down to the offset itself.
    if (panel.Preferences->SecondClickToMaterial && !sameSteps(p, r, 0.001, 3))
        MoveToPosition(p);
    else
        MoveToPosition(panel.runOffset);
}

namespace {

constexpr double ProbedOriginCoordinate = 0.2999;

QString linearUnitText() {
    return TKVX::ensureGlobal().UnitSize == UsInches ? QStringLiteral("inches")
                                                     : QStringLiteral("millimeters");
}

// The strict reading of a typed coordinate: a box that holds no number is an error, not a zero.
double typedNumber(const QString &text) {
    // A box holding only spaces counts as empty too.
    if (text.trimmed().isEmpty())
        throw NumberFormatError(QStringLiteral("'' is not a number"));
    return getDouble(text, QStringLiteral("0"));
}

} // namespace

// The controller is written only when a coordinate differs, and A counts only with the A axis on.
// A success clears the touch-plate prompt. The automatic lathe offset is then recomputed either
// way.
void MachineMotion::setPosition(const TAxes &position) {
    if (panel.AAxisOn)
        panel.rotaryAxis().storeLatheEnds();
    const TAxes present = panel.CommandStack->getPosition();
    const bool differs = present[0] != position[0] || present[1] != position[1] ||
                         present[2] != position[2] || (panel.AAxisOn && present[3] != position[3]);
    if (differs) {
        const TGCodeAxes block = padAxesWithZero(position);
        if (DrovoLink::setPosition(block) == 0)
            panel.PromptToDetectTouchplate = false;
    }
    setOffset();
}

// Does nothing when the offset already equals the starting point, or when the link rejects it
// (non-zero result). Only on success do runOffset, the starting point and the load prompt change;
// the preference is saved only with the A axis on and X, Y, Z all non-zero.
void MachineMotion::setOffset(const TAxes &offset) {
    if (offset[0] == panel.gCodeStartingPoint[0] && offset[1] == panel.gCodeStartingPoint[1] &&
        offset[2] == panel.gCodeStartingPoint[2] &&
        (!panel.AAxisOn || offset[3] == panel.gCodeStartingPoint[3]))
        return;
    const TGCodeAxes block = padAxesWithZero(offset);
    if (DrovoLink::setGCodeStartingPoint(block) != 0)
        return;
    panel.runOffset = offset;
    panel.CommandStack->updateStatus();
    panel.gCodeStartingPoint = panel.runOffset;
    panel.PromptToLoadFile = true;
    if (panel.AAxisOn && panel.runOffset[0] != 0 && panel.runOffset[1] != 0 && panel.runOffset[2] != 0)
        panel.Preferences->CurrentOffset = TKVX::ensureGlobal().FormatXyza(panel.runOffset, AxisText::Full);
}

// The dialog shows linear values in display units and A as it is. When hidden, those same texts
// are read straight back, so the present offset is applied again; a cancelled dialog changes
// nothing. A is 0 when its row is hidden.
void MachineMotion::setOffset(OffsetDialog dialog) {
    const double u = TKVX::ensureGlobal().UnitConversion;
    MachineDialogs::AxesQuestion question;
    question.values = {
        machine::shortestText(panel.runOffset[0] / u), machine::shortestText(panel.runOffset[1] / u),
        machine::shortestText(panel.runOffset[2] / u), machine::shortestText(panel.runOffset[3])};
    question.linearUnit = linearUnitText();
    question.aAxisRow = panel.view()->fourthAxisOn();
    std::array<QString, 4> typed = question.values;
    if (dialog == OffsetDialog::Shown) {
        const MachineDialogs::AxesAnswer answer = panel.machineDialogs().askOffset(question);
        if (!answer)
            return;
        typed = *answer;
    }
    TAxes p = panel.CommandStack->getPosition();
    for (int i = 0; i < 3; ++i)
        p[i] = getDouble(typed[i], QStringLiteral("0")) * u;
    p[3] = question.aAxisRow ? getDouble(typed[3], QStringLiteral("0")) : 0.0;
    setOffset(p);
}

// Works only when the lathe line is ready, the automatic offset is chosen and the A axis is on.
// The point on the line at the cut distance is moved outward by the larger chuck radius plus the
// plate, e.g. radii 40 and 50 with a 12.7 plate add 62.7, on Z when upright and on X otherwise.
void MachineMotion::setOffset() {
    if (!panel.LineAAxis.ReadyToRun || !panel.FourthAxisOffsetIsOnAuto || !panel.AAxisOn)
        return;
    // The job starts at the cut distance along the lathe, clear of the larger radius and the plate.
    const double d = panel.rotaryAxis().getAAxisLatheDistanceToCutPoint();
    const double h = std::max(getAAxisLatheRadius(), getAAxisLatheRadius2()) + getTouchPlateThickness();
    TAxes p = panel.LineAAxis.PivotPoint();
    p[0] = panel.LineAAxis.getX(d);
    p[1] = panel.LineAAxis.getY(d);
    p[2] = panel.LineAAxis.getZ(d);
    if (panel.Preferences->getRouterPosition() == MountedUpright)
        p[2] += h;
    else
        p[0] += h;
    setOffset(p);
}

// Only the axes in the mask are set to 0; the others keep the present position.
void MachineMotion::setCoordinateToZero(int32_t mask) {
    TAxes p = panel.CommandStack->getPosition();
    for (int i = 0; i < 4; ++i)
        if (mask & (1 << i))
            p[i] = 0.0;
    setPosition(p);
}

// Shifts the coordinate system so that the probed point reads 0.2999. Example: present Z 10 and
// probed Z −5 make the present Z 15.2999, which puts the probed point 15 below at 0.2999.
void MachineMotion::setAxisToZero(int axis, TAxes probed) {
    panel.CommandStack->RunCommand([this] { panel.CommandStack->updateStatus(); });
    waitWhileMoving();
    TAxes c = panel.CommandStack->getPosition();
    // Over the virtual table the mesh's height under the probed point is taken off: the surface
    // at the job's origin, where the mesh is 0, becomes the reference.
    if (panel.VirtualZeroOn)
        probed[2] -= panel.Triangles.getVirtualGCode(probed[0], probed[1]);
    // The probed point becomes 0.2999, not 0: a job's first cut at Z 0 then just clears the surface.
    c[axis] = c[axis] + ProbedOriginCoordinate - probed[axis];
    setPosition(c);
}

void MachineMotion::ZeroXButtonClickTask() {
    setCoordinateToZero(AxesMaskX);
}
void MachineMotion::ZeroYButtonClickTask() {
    setCoordinateToZero(AxesMaskY);
}
void MachineMotion::ZeroZButtonClickTask() {
    setCoordinateToZero(AxesMaskZ);
}
void MachineMotion::ZeroAButtonClickTask() {
    setCoordinateToZero(AxesMaskA);
}
void MachineMotion::ZeroXYZButtonClickTask() {
    setCoordinateToZero(AxesMaskXYZA);
}

void MachineMotion::setCoordinatesButtonClickTask() {
    const TAxes present = panel.CommandStack->getPosition();
    MachineDialogs::AxesQuestion question;
    for (int i = 0; i < 4; ++i)
        question.values[i] = panel.hasView()
                                 ? panel.view()->coordinateText(i)
                                 : TKVX::ensureGlobal().FormatAxis(i, present, AxisText::Display).trimmed();
    question.linearUnit = linearUnitText();
    question.aAxisRow = panel.AAxisOn;
    const MachineDialogs::AxesAnswer typed = panel.machineDialogs().askCoordinates(question);
    if (!typed)
        return;
    // Typed inches become millimetres, e.g. 2 becomes 50.8; A is taken unscaled, and a blank box
    // raises NumberFormatError before any position is set.
    const double scale = TKVX::ensureGlobal().UnitSize == UsInches ? 25.4 : 1.0;
    TAxes p = panel.CommandStack->getPosition();
    for (int i = 0; i < 3; ++i)
        p[i] = typedNumber((*typed)[i]) * scale;
    p[3] = typedNumber((*typed)[3]);
    setPosition(p);
    panel.RefreshStatusAndControls();
}

MachineMotion::MachineMotion(ControlPanelContext &panel)
    : panel(panel) {}
