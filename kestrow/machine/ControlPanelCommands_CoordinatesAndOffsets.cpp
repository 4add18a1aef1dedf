// Coordinates and offsets: renaming the present location and placing the job's origin.

#include "controller/ControlPanelCommands.h"

#include "machine/MachineDialogs.h"
#include "machine/MachineHelpers.h"

#include "controller/ControlPanelView.h"
#include "controller/DrovoLink.h"
#include "core/CommandStack.h"
#include "core/HandleEvents.h"
#include "gcode/KVX.h"
#include "gcode/NumberFormatError.h"
#include "gcode/NumberText.h"
#include "settings/PreferencesObject.h"

namespace {

constexpr double ProbedOriginCoordinate = 0.2999;

QString linearUnitText() {
    return TKVX::ensureGlobal().UnitSize == UsInches ? QStringLiteral("inches")
                                                     : QStringLiteral("millimeters");
}

// The strict reading of a typed coordinate: a box that holds no number is an error, not a zero.
double typedNumber(const QString &text) {
    // A blank or all-space box throws rather than reading as 0; any other text goes to getDouble.
    if (text.trimmed().isEmpty())
        throw NumberFormatError(QStringLiteral("'' is not a number"));
    return getDouble(text, QStringLiteral("0"));
}

} // namespace

// Stores the lathe ends first when the A axis is on. A successful send clears the touch-plate
// prompt. setOffset() runs whether or not anything was sent.
void TControlPanelCommands::setPosition(const TAxes &position) {
    if (AAxisOn)
        storeLatheEnds();
    const TAxes present = CommandStack->getPosition();
    const bool differs = present[0] != position[0] || present[1] != position[1] ||
                         present[2] != position[2] || (AAxisOn && present[3] != position[3]);
    if (differs) {
        const TGCodeAxes block = padAxesWithZero(position);
        if (DrovoLink::setPosition(block) == 0)
            PromptToDetectTouchplate = false;
    }
    setOffset();
}

void TControlPanelCommands::setOffset(const TAxes &offset) {
    // An offset equal to the current starting point sends nothing, and A is ignored with the A
    // axis off.
    if (offset[0] == gCodeStartingPoint[0] && offset[1] == gCodeStartingPoint[1] &&
        offset[2] == gCodeStartingPoint[2] && (!AAxisOn || offset[3] == gCodeStartingPoint[3]))
        return;
    const TGCodeAxes block = padAxesWithZero(offset);
    // A nonzero answer from the controller leaves runOffset and the starting point as they were.
    if (DrovoLink::setGCodeStartingPoint(block) != 0)
        return;
    runOffset = offset;
    CommandStack->updateStatus();
    gCodeStartingPoint = runOffset;
    PromptToLoadFile = true;
    // Saved to the preferences only with the A axis on and X, Y and Z all nonzero: (10, 0, 5, 0)
    // is not saved.
    if (AAxisOn && runOffset[0] != 0 && runOffset[1] != 0 && runOffset[2] != 0)
        Preferences->CurrentOffset = TKVX::ensureGlobal().FormatXyza(runOffset, AxisText::Full);
}

void TControlPanelCommands::setOffset(OffsetDialog dialog) {
    // The dialog shows X, Y and Z divided by UnitConversion, and typed values are multiplied back.
    // Without the dialog, the present offset goes through the same text round trip and is re-sent.
    const double u = TKVX::ensureGlobal().UnitConversion;
    MachineDialogs::AxesQuestion question;
    question.values = {machine::shortestText(runOffset[0] / u), machine::shortestText(runOffset[1] / u),
                       machine::shortestText(runOffset[2] / u), machine::shortestText(runOffset[3])};
    question.linearUnit = linearUnitText();
    question.aAxisRow = m_view && m_view->fourthAxisOn();
    std::array<QString, 4> typed = question.values;
    if (dialog == OffsetDialog::Shown) {
        const MachineDialogs::AxesAnswer answer = machineDialogs().askOffset(question);
        if (!answer)
            return;
        typed = *answer;
    }
    TAxes p = CommandStack->getPosition();
    for (int i = 0; i < 3; ++i)
        p[i] = getDouble(typed[i], QStringLiteral("0")) * u;
    // A is 0 whenever the A row is hidden.
    p[3] = question.aAxisRow ? getDouble(typed[3], QStringLiteral("0")) : 0.0;
    setOffset(p);
}

void TControlPanelCommands::setOffset() {
    // Runs only when the lathe line is ready, the automatic fourth-axis offset is on and the A
    // axis is on; in every other case setPosition's call ends here.
    if (!LineAAxis.ReadyToRun || !FourthAxisOffsetIsOnAuto || !AAxisOn)
        return;
    // The job starts at the cut distance along the lathe, clear of the larger radius and the plate.
    const double d = getAAxisLatheDistanceToCutPoint();
    const double h = std::max(getAAxisLatheRadius(), getAAxisLatheRadius2()) + getTouchPlateThickness();
    TAxes p = LineAAxis.PivotPoint();
    p[0] = LineAAxis.getX(d);
    p[1] = LineAAxis.getY(d);
    p[2] = LineAAxis.getZ(d);
    // An upright mount lifts Z by h; any other mount shifts X by h.
    if (Preferences->getRouterPosition() == MountedUpright)
        p[2] += h;
    else
        p[0] += h;
    setOffset(p);
}

void TControlPanelCommands::setCoordinateToZero(int32_t mask) {
    TAxes p = CommandStack->getPosition();
    // Bit i of the mask zeroes axis i and leaves the others at the present position.
    for (int i = 0; i < 4; ++i)
        if (mask & (1 << i))
            p[i] = 0.0;
    setPosition(p);
}

void TControlPanelCommands::setAxisToZero(int axis, TAxes probed) {
    // The status update is queued and the motion allowed to end first, so the position read below
    // is settled.
    CommandStack->RunCommand([this] { CommandStack->updateStatus(); });
    waitWhileMoving();
    TAxes c = CommandStack->getPosition();
    // Over the virtual table the mesh's height under the probed point is taken off: the surface
    // at the job's origin, where the mesh is 0, becomes the reference.
    if (VirtualZeroOn)
        probed[2] -= Triangles.getVirtualGCode(probed[0], probed[1]);
    // The probed point becomes 0.2999, not 0: a job's first cut at Z 0 then just clears the surface.
    c[axis] = c[axis] + ProbedOriginCoordinate - probed[axis];
    setPosition(c);
}

void TControlPanelCommands::ZeroXButtonClickTask() {
    setCoordinateToZero(AxesMaskX);
}
void TControlPanelCommands::ZeroYButtonClickTask() {
    setCoordinateToZero(AxesMaskY);
}
void TControlPanelCommands::ZeroZButtonClickTask() {
    setCoordinateToZero(AxesMaskZ);
}
void TControlPanelCommands::ZeroAButtonClickTask() {
    setCoordinateToZero(AxesMaskA);
}
void TControlPanelCommands::ZeroXYZButtonClickTask() {
    setCoordinateToZero(AxesMaskXYZA);
}

void TControlPanelCommands::setCoordinatesButtonClickTask() {
    const TAxes present = CommandStack->getPosition();
    MachineDialogs::AxesQuestion question;
    for (int i = 0; i < 4; ++i)
        question.values[i] = m_view
                                 ? m_view->coordinateText(i)
                                 : TKVX::ensureGlobal().FormatAxis(i, present, AxisText::Display).trimmed();
    question.linearUnit = linearUnitText();
    question.aAxisRow = AAxisOn;
    const MachineDialogs::AxesAnswer typed = machineDialogs().askCoordinates(question);
    if (!typed)
        return;
    // Typed X, Y and Z are scaled by 25.4 in inches (2 becomes 50.8) and by 1 in millimetres. A is
    // taken as typed, in degrees.
    const double scale = TKVX::ensureGlobal().UnitSize == UsInches ? 25.4 : 1.0;
    TAxes p = CommandStack->getPosition();
    for (int i = 0; i < 3; ++i)
        p[i] = typedNumber((*typed)[i]) * scale;
    p[3] = typedNumber((*typed)[3]);
    setPosition(p);
    RefreshStatusAndControls();
}
