// The rotary A axis on the controller object: the lathe's line probed end by end and kept between
// runs, the A-axis rewrite wired into the display passes, its working file, and the "A Axis" box.

#include "machine/RotaryAxis.h"

#include "controller/ControlPanelContext.h"
#include "machine/TouchPlateProbe.h"
#include "machine/VirtualTableSetup.h"
#include "machine/MachineMotion.h"

#include "controller/ControlPanelView.h"
#include "core/CommandStack.h"
#include "core/Dialogs.h"
#include "gcode/KVX.h"
#include "gcode/ToolpathPreview.h"
#include "settings/PreferencesObject.h"
#include "transforms/FourthAxisLines.h"
#include "transforms/LineTransforms.h"

#include <QLoggingCategory>
#include <algorithm>
#include <cmath>

Q_LOGGING_CATEGORY(lcAAxis, "kestrow.transforms.aaxis")

namespace {

// Returned in place of an end's text when that end has no point, or when probing set nothing.
const QString NoData = QStringLiteral("!No Data");

// Preference lengths are held in the default unit. Inches become millimetres (2 in gives 50.8),
// and any other unit passes through unchanged.
double inMillimetresOf(const TPreferencesObject &preferences, double value) {
    return preferences.DefaultUnit == UsInches ? value * 25.4 : value;
}

} // namespace

RotaryAxis::RotaryAxis(ControlPanelContext &panel)
    : panel(panel) {
    createFourthAxisLines();
}

RotaryAxis::~RotaryAxis() = default;

void RotaryAxis::createFourthAxisLines() {
    FourthAxisLines::Hooks hooks;
    // A line not yet probed bends nothing: the run is refused without it anyway.
    hooks.aAxisOn = [this] { return panel.AAxisOn && !panel.VirtualZeroOn && panel.LineAAxis.ReadyToRun; };
    hooks.setup = [this] {
        AAxisTransform::Setup setup;
        setup.mount = panel.Preferences->getMountPosition();
        setup.router = panel.Preferences->getRouterPosition();
        setup.mirror = panel.Preferences->AAxisMirrorImage;
        setup.cutDepthOffset = panel.Preferences->LatheCutDepthOffset;
        setup.runOffset = panel.runOffset;
        return setup;
    };
    hooks.extents = [this] {
        AAxisTransform::Extents extents;
        // The file's own extents: the picture's are the unrolled ones while the A axis is on.
        if (const ToolpathPreview *view = panel.preview()) {
            const ToolpathPreview::FileTravel &t = view->fileTravel();
            extents = {t.min[0], t.max[0], t.min[1], t.max[1], t.max[2]};
        }
        return extents;
    };
    hooks.lineCount = [this] {
        const ToolpathPreview *view = panel.preview();
        return view ? view->GCodeList().count() : 0;
    };
    m_fourthAxisLines = std::make_unique<FourthAxisLines>(panel.LineAAxis, aAxisLines, std::move(hooks));
    // The virtual table setup gets only a raw pointer; m_fourthAxisLines owns the rewriter for
    // this object's lifetime.
    panel.virtualTableSetup().setFourthAxis(m_fourthAxisLines.get());
}

QString RotaryAxis::aAxisWorkingFile() const {
    return panel.environment().startupFolder + QStringLiteral("wTemp.tap");
}

double RotaryAxis::getAAxisLatheDistanceToCutPoint() const {
    return inMillimetresOf(*panel.Preferences, panel.Preferences->LatheDistanceToCutPoint);
}

double RotaryAxis::getAAxisLatheDepthOffset() const {
    return inMillimetresOf(*panel.Preferences, panel.Preferences->LatheCutDepthOffset);
}

double RotaryAxis::unrolledDiameterMm() const {
    if (!panel.AAxisOn || panel.VirtualZeroOn)
        return 0;
    // The larger radius decides: radii of 30 and 25 mm give 60.
    return 2 * std::max(panel.machineMotion().getAAxisLatheRadius(),
                        panel.machineMotion().getAAxisLatheRadius2());
}

void RotaryAxis::checkAAxis() {
    // Does nothing unless the A axis is on and virtual zero is off, the same gate used by the
    // write and forget below.
    if (!panel.AAxisOn || panel.VirtualZeroOn)
        return;
    aAxisLines.ClearText();
}

void RotaryAxis::writeAAxisWorkingFile(bool passesCompleted) {
    if (!panel.AAxisOn || panel.VirtualZeroOn)
        return;
    const QString path = aAxisWorkingFile();
    // A working file of an earlier load, or of a pass that stopped part-way, must never run.
    TransformedLines::deleteFile(path);
    AAxisFileCreated = false;
    const ToolpathPreview *view = panel.preview();
    // Whole means every G-code line has its rewritten line. An empty list or a count mismatch
    // writes no file.
    const bool whole = view && aAxisLines.count() > 0 && aAxisLines.count() == view->GCodeList().count();
    // With the passes completed but the file not whole, or the line not ready, no file is written
    // and no warning is logged, so AAxisFileCreated stays false.
    if (passesCompleted && whole && panel.LineAAxis.ReadyToRun) {
        aAxisLines.writeFile(path);
        AAxisFileCreated = true;
    } else if (!passesCompleted) {
        qCWarning(lcAAxis) << "no A-axis working file: the display passes failed";
    }
    // Announced on every path past the gate, whether a file was written or not.
    aAxisLines.announce();
}

void RotaryAxis::forgetAAxisWorkingFile() {
    if (!panel.AAxisOn || panel.VirtualZeroOn)
        return;
    TransformedLines::deleteFile(aAxisWorkingFile());
    AAxisFileCreated = false;
}

// Probes along axis s: X (0) for a sideways router, Z (2) otherwise. The auto offset flag is set
// on every call. A touch sets the chosen end; the pivot end also zeroes that axis. The router's
// position is then rewritten in the new coordinates.
QString RotaryAxis::setLatheOffset(_EndPoint pEnd) {
    panel.FourthAxisOffsetIsOnAuto = true;
    const bool isPivot = pEnd == PivotEnd;
    const auto endText = [this, isPivot] {
        const bool set = isPivot ? panel.LineAAxis.PivotPointIsSet : panel.LineAAxis.EndPointIsSet;
        return set ? TKVX::ensureGlobal().FormatXyz(isPivot ? panel.LineAAxis.PivotPoint()
                                                            : panel.LineAAxis.EndPoint(),
                                                    AxisText::Display)
                   : NoData;
    };
    // Kept to tell whether probing moved at all: an unchanged coordinate on s means the plate
    // never triggered.
    const TAxes remembered = panel.CommandStack->getPosition();
    const bool sideways = panel.Preferences->getRouterPosition() == MountedSideways;
    const int s = sideways ? 0 : 2;
    // Probing runs toward positive only for a sideways router with the lathe on the right; every
    // other mount probes toward negative.
    const bool right = panel.Preferences->getMountPosition() == MountedSidewaysLatheOnRight && s == 0;
    const TouchPlateProbe::ProbeDirection direction =
        right ? TouchPlateProbe::ProbeDirection::Positive : TouchPlateProbe::ProbeDirection::Negative;

    TAxes t{};
    // When the router targets the material, the probe result only becomes the new position, and
    // neither end changes.
    if (panel.routerTarget != MaterialOffset) {
        t = panel.touchPlate().getOffset(s, TouchPlateProbe::RiseFirst::Yes, direction);
        // The plate was never touched: both ends stay as they were.
        if (t[s] == remembered[s])
            return endText();
        panel.PromptToLoadFile = true;
        // The gap between where the router stands after probing and the touch point. For example,
        // a touch at 100 with the router now at 103 gives 3.
        const double backOff =
            std::abs(panel.CommandStack->getPosition()[static_cast<std::size_t>(s)] - t[s]);
        // The radius depends on the target: the first radius for LathePivot, the second for
        // LatheOther, and none otherwise.
        const double r = panel.routerTarget == LathePivot   ? panel.machineMotion().getAAxisLatheRadius()
                         : panel.routerTarget == LatheOther ? panel.machineMotion().getAAxisLatheRadius2()
                                                            : 0.0;
        // The plate touched the chuck's (or the tail's) surface: the lathe's axis lies a radius further.
        t[s] += right ? r : -r;
        // For example, a right mount touching at 40 with radius 25 stores the end at 65.
        if (isPivot) {
            panel.LineAAxis.setPivotPoint(t);
            panel.machineMotion().setAxisToZero(s, t);
            // Only the pivot end zeroes the axis. t is then reread from the line, so the position
            // below starts from the pivot as the line now holds it.
            t = panel.LineAAxis.PivotPoint();
        } else {
            panel.LineAAxis.setEndPoint(t);
        }
        // Where the router stands now, in the new coordinates.
        t[s] += right ? -(r + backOff) : r + backOff;
    } else {
        t = panel.touchPlate().getOffset(s, TouchPlateProbe::RiseFirst::Yes, direction);
    }
    // The position is written when probing the pivot, or once the line is ready to run. A
    // non-pivot end probed before the line is ready leaves the position alone.
    if (panel.LineAAxis.ReadyToRun || isPivot)
        panel.machineMotion().setPosition(t);
    return endText();
}

QString RotaryAxis::setLatheZero() {
    // Needs the line ready to run. It probes along the safe axis, zeroes that axis a radius past
    // the touch, recomputes the offset and moves to runOffset.
    if (!panel.LineAAxis.ReadyToRun) {
        Dialogs::instance().tell(
            QStringLiteral("You must setup Lathe Ends before you can reset the zero position"),
            QStringLiteral("Set Zero on Lathe"), DialogKind::Warning);
        return NoData;
    }
    const TAxes remembered = panel.CommandStack->getPosition();
    const int s = panel.machineMotion().getSafeAxis();
    // Takes the larger radius, unlike setLatheOffset, which picks one by target.
    const double r =
        std::max(panel.machineMotion().getAAxisLatheRadius(), panel.machineMotion().getAAxisLatheRadius2());
    // The router target is set to the pivot before probing and stays that way after.
    panel.routerTarget = LathePivot;
    const bool right = panel.machineMotion().isSidewaysRightMount();
    TAxes t = panel.touchPlate().getOffset(s, TouchPlateProbe::RiseFirst::Yes,
                                           right ? TouchPlateProbe::ProbeDirection::Positive
                                                 : TouchPlateProbe::ProbeDirection::Negative);
    // With no trigger, the router returns to where probing began and nothing is reported.
    if (t[s] == remembered[s]) {
        panel.machineMotion().MoveToPosition(remembered);
        return NoData;
    }
    t[s] += right ? r : -r;
    panel.machineMotion().setAxisToZero(s, t);
    panel.PromptToLoadFile = true;
    // setOffset runs before the move, so the move uses runOffset as setOffset leaves it.
    panel.machineMotion().setOffset();
    panel.machineMotion().MoveToPosition(panel.runOffset);
    return TKVX::ensureGlobal().FormatXyz(panel.LineAAxis.PivotPoint(), AxisText::Display);
}

void RotaryAxis::restoreLatheEnds() {
    const TAxes rear = panel.virtualTableSetup().getGCode(panel.Preferences->AAxisRearEnd);
    // The rear end is read first. X and Z both 0 counts as nothing stored, and then neither end is
    // restored.
    if (rear[0] == 0 && rear[2] == 0)
        return;
    panel.LineAAxis.setPivotPoint(panel.virtualTableSetup().getGCode(panel.Preferences->AAxisFrontEnd));
    panel.LineAAxis.setEndPoint(rear);
}

void RotaryAxis::storeLatheEnds() {
    const TKVX &kvx = TKVX::ensureGlobal();
    // Only ends that are set are written, so an unset end keeps its stored text.
    if (panel.LineAAxis.PivotPointIsSet)
        panel.Preferences->AAxisFrontEnd = kvx.FormatXyza(panel.LineAAxis.PivotPoint(), AxisText::Full);
    if (panel.LineAAxis.EndPointIsSet)
        panel.Preferences->AAxisRearEnd = kvx.FormatXyza(panel.LineAAxis.EndPoint(), AxisText::Full);
}

void RotaryAxis::gotoAAxisEnd() {
    // Clears stopMovement before the move.
    panel.CommandStack->stopMovement = false;
    TAxes p = panel.LineAAxis.EndPoint();
    TAxes r{};
    // Only r is filled here, as the clearance point for p. If r already matches p within 0.001
    // steps up to axis 3, no move is made.
    panel.machineMotion().setClearancePosition(r, p, MachineMotion::ClearanceCheck::SkipWhenInPlace,
                                               MachineMotion::WorkAllowance::With);
    if (!panel.machineMotion().sameSteps(r, p, 0.001, 3))
        panel.machineMotion().MoveToPositionWithClearanceOverride(p);
}

void RotaryAxis::gotoAAxisPivot() {
    panel.CommandStack->stopMovement = false;
    TAxes p = panel.LineAAxis.PivotPoint();
    TAxes r{};
    panel.machineMotion().setClearancePosition(r, p, MachineMotion::ClearanceCheck::SkipWhenInPlace,
                                               MachineMotion::WorkAllowance::With);
    if (!panel.machineMotion().sameSteps(r, p, 0.001, 3))
        panel.machineMotion().MoveToPosition(p);
}

void RotaryAxis::AAxisClick() {
    // Mode flags are recomputed from the check boxes first, so every step below sees the new
    // AAxisOn.
    panel.machineMotion().recomputeModeFlags();
    panel.Preferences->AAxisChecked = panel.AAxisOn;
    if (panel.AAxisOn) {
        panel.FourthAxisOffsetIsOnAuto = true;
        // Turning on recomputes the offset through the command stack, and aims the router at the
        // pivot when one is present.
        panel.CommandStack->RunCommand([this] { panel.machineMotion().setOffset(); });
        if (panel.Preferences->getRouterPosition() != NoRouter)
            panel.routerTarget = LathePivot;
    } else {
        // Turning off sets the offset back to the axes of zero.
        panel.CommandStack->RunCommand([this] { panel.machineMotion().setOffset(getAxesOfZero()); });
        // What runs is what the operator now sees: the job as written, not its bent copy.
        if (panel.RunFileWithPath == aAxisWorkingFile())
            panel.setRunFile(panel.GCodeFileNameWithPath);
    }
    // The job must be read again for the mode it now runs in.
    panel.PromptToLoadFile = true;
    // The controller drives three axes or four.
    panel.setDrovoConfig();
    // The picture and the viewer show the job as it will now run: bent and unrolled, or flat.
    if (!panel.GCodeFileNameWithPath.isEmpty() && (!panel.AAxisOn || panel.LineAAxis.ReadyToRun) &&
        panel.preview())
        panel.LoadGCodeTask(panel.GCodeFileNameWithPath);
    // The status and controls refresh last, once the mode, configuration and file are all settled.
    panel.RefreshStatusAndControls();
}
