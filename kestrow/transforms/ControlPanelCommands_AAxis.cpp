// The rotary A axis on the controller object: the lathe's line probed end by end and kept between
// runs, the A-axis rewrite wired into the display passes, its working file, and the "A Axis" box.

#include "controller/ControlPanelCommands.h"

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

const QString NoData = QStringLiteral("!No Data");

double inMillimetresOf(const TPreferencesObject &preferences, double value) {
    return preferences.DefaultUnit == UsInches ? value * 25.4 : value;
}

} // namespace

void TControlPanelCommands::createFourthAxisLines() {
    FourthAxisLines::Hooks hooks;
    // A line not yet probed bends nothing: the run is refused without it anyway.
    hooks.aAxisOn = [this] { return AAxisOn && !VirtualZeroOn && LineAAxis.ReadyToRun; };
    hooks.setup = [this] {
        AAxisTransform::Setup setup;
        setup.mount = Preferences->getMountPosition();
        setup.router = Preferences->getRouterPosition();
        setup.mirror = Preferences->AAxisMirrorImage;
        setup.cutDepthOffset = Preferences->LatheCutDepthOffset;
        setup.runOffset = runOffset;
        return setup;
    };
    hooks.extents = [this] {
        AAxisTransform::Extents extents;
        // The file's own extents: the picture's are the unrolled ones while the A axis is on.
        if (const ToolpathPreview *view = preview()) {
            const ToolpathPreview::FileTravel &t = view->fileTravel();
            extents = {t.min[0], t.max[0], t.min[1], t.max[1], t.max[2]};
        }
        return extents;
    };
    hooks.lineCount = [this] {
        const ToolpathPreview *view = preview();
        return view ? view->GCodeList().count() : 0;
    };
    m_fourthAxisLines = std::make_unique<FourthAxisLines>(LineAAxis, aAxisLines, std::move(hooks));
    m_lineTransforms->setFourthAxis(m_fourthAxisLines.get());
}

QString TControlPanelCommands::aAxisWorkingFile() const {
    return m_environment.startupFolder + QStringLiteral("wTemp.tap");
}

double TControlPanelCommands::getAAxisLatheDistanceToCutPoint() const {
    return inMillimetresOf(*Preferences, Preferences->LatheDistanceToCutPoint);
}

double TControlPanelCommands::getAAxisLatheDepthOffset() const {
    return inMillimetresOf(*Preferences, Preferences->LatheCutDepthOffset);
}

double TControlPanelCommands::unrolledDiameterMm() const {
    if (!AAxisOn || VirtualZeroOn)
        return 0;
    return 2 * std::max(getAAxisLatheRadius(), getAAxisLatheRadius2());
}

void TControlPanelCommands::checkAAxis() {
    if (!AAxisOn || VirtualZeroOn)
        return;
    aAxisLines.ClearText();
}

void TControlPanelCommands::writeAAxisWorkingFile(bool passesCompleted) {
    if (!AAxisOn || VirtualZeroOn)
        return;
    const QString path = aAxisWorkingFile();
    // A working file of an earlier load, or of a pass that stopped part-way, must never run.
    TransformedLines::deleteFile(path);
    AAxisFileCreated = false;
    const ToolpathPreview *view = preview();
    const bool whole = view && aAxisLines.count() > 0 && aAxisLines.count() == view->GCodeList().count();
    if (passesCompleted && whole && LineAAxis.ReadyToRun) {
        aAxisLines.writeFile(path);
        AAxisFileCreated = true;
    } else if (!passesCompleted) {
        qCWarning(lcAAxis) << "no A-axis working file: the display passes failed";
    }
    aAxisLines.announce();
}

void TControlPanelCommands::forgetAAxisWorkingFile() {
    if (!AAxisOn || VirtualZeroOn)
        return;
    TransformedLines::deleteFile(aAxisWorkingFile());
    AAxisFileCreated = false;
}

QString TControlPanelCommands::setLatheOffset(_EndPoint pEnd) {
    FourthAxisOffsetIsOnAuto = true;
    const bool isPivot = pEnd == PivotEnd;
    const auto endText = [this, isPivot] {
        const bool set = isPivot ? LineAAxis.PivotPointIsSet : LineAAxis.EndPointIsSet;
        return set ? TKVX::ensureGlobal().FormatXyz(isPivot ? LineAAxis.PivotPoint() : LineAAxis.EndPoint(),
                                                    AxisText::Display)
                   : NoData;
    };
    const TAxes remembered = CommandStack->getPosition();
    const bool sideways = Preferences->getRouterPosition() == MountedSideways;
    const int s = sideways ? 0 : 2;
    const bool right = Preferences->getMountPosition() == MountedSidewaysLatheOnRight && s == 0;
    const ProbeDirection direction = right ? ProbeDirection::Positive : ProbeDirection::Negative;

    TAxes t{};
    if (routerTarget != MaterialOffset) {
        t = getOffset(s, RiseFirst::Yes, direction);
        // The plate was never touched: both ends stay as they were.
        if (t[s] == remembered[s])
            return endText();
        PromptToLoadFile = true;
        const double backOff = std::abs(CommandStack->getPosition()[static_cast<std::size_t>(s)] - t[s]);
        const double r = routerTarget == LathePivot   ? getAAxisLatheRadius()
                         : routerTarget == LatheOther ? getAAxisLatheRadius2()
                                                      : 0.0;
        // The plate touched the chuck's (or the tail's) surface: the lathe's axis lies a radius further.
        t[s] += right ? r : -r;
        if (isPivot) {
            LineAAxis.setPivotPoint(t);
            setAxisToZero(s, t);
            t = LineAAxis.PivotPoint();
        } else {
            LineAAxis.setEndPoint(t);
        }
        // Where the router stands now, in the new coordinates.
        t[s] += right ? -(r + backOff) : r + backOff;
    } else {
        t = getOffset(s, RiseFirst::Yes, direction);
    }
    if (LineAAxis.ReadyToRun || isPivot)
        setPosition(t);
    return endText();
}

QString TControlPanelCommands::setLatheZero() {
    if (!LineAAxis.ReadyToRun) {
        Dialogs::instance().tell(
            QStringLiteral("You must setup Lathe Ends before you can reset the zero position"),
            QStringLiteral("Set Zero on Lathe"), DialogKind::Warning);
        return NoData;
    }
    const TAxes remembered = CommandStack->getPosition();
    const int s = getSafeAxis();
    const double r = std::max(getAAxisLatheRadius(), getAAxisLatheRadius2());
    routerTarget = LathePivot;
    const bool right = isSidewaysRightMount();
    TAxes t = getOffset(s, RiseFirst::Yes, right ? ProbeDirection::Positive : ProbeDirection::Negative);
    if (t[s] == remembered[s]) {
        MoveToPosition(remembered);
        return NoData;
    }
    t[s] += right ? r : -r;
    setAxisToZero(s, t);
    PromptToLoadFile = true;
    setOffset();
    MoveToPosition(runOffset);
    return TKVX::ensureGlobal().FormatXyz(LineAAxis.PivotPoint(), AxisText::Display);
}

void TControlPanelCommands::restoreLatheEnds() {
    const TAxes rear = getGCode(Preferences->AAxisRearEnd);
    if (rear[0] == 0 && rear[2] == 0)
        return;
    LineAAxis.setPivotPoint(getGCode(Preferences->AAxisFrontEnd));
    LineAAxis.setEndPoint(rear);
}

void TControlPanelCommands::storeLatheEnds() {
    const TKVX &kvx = TKVX::ensureGlobal();
    if (LineAAxis.PivotPointIsSet)
        Preferences->AAxisFrontEnd = kvx.FormatXyza(LineAAxis.PivotPoint(), AxisText::Full);
    if (LineAAxis.EndPointIsSet)
        Preferences->AAxisRearEnd = kvx.FormatXyza(LineAAxis.EndPoint(), AxisText::Full);
}

void TControlPanelCommands::gotoAAxisEnd() {
    CommandStack->stopMovement = false;
    TAxes p = LineAAxis.EndPoint();
    TAxes r{};
    setClearancePosition(r, p, ClearanceCheck::SkipWhenInPlace, WorkAllowance::With);
    if (!sameSteps(r, p, 0.001, 3))
        MoveToPositionWithClearanceOverride(p);
}

void TControlPanelCommands::gotoAAxisPivot() {
    CommandStack->stopMovement = false;
    TAxes p = LineAAxis.PivotPoint();
    TAxes r{};
    setClearancePosition(r, p, ClearanceCheck::SkipWhenInPlace, WorkAllowance::With);
    if (!sameSteps(r, p, 0.001, 3))
        MoveToPosition(p);
}

void TControlPanelCommands::AAxisClick() {
    recomputeModeFlags();
    Preferences->AAxisChecked = AAxisOn;
    if (AAxisOn) {
        FourthAxisOffsetIsOnAuto = true;
        CommandStack->RunCommand([this] { setOffset(); });
        if (Preferences->getRouterPosition() != NoRouter)
            routerTarget = LathePivot;
    } else {
        CommandStack->RunCommand([this] { setOffset(getAxesOfZero()); });
        // What runs is what the operator now sees: the job as written, not its bent copy.
        if (RunFileWithPath == aAxisWorkingFile())
            setRunFile(GCodeFileNameWithPath);
    }
    // The job must be read again for the mode it now runs in.
    PromptToLoadFile = true;
    // The controller drives three axes or four.
    setDrovoConfig();
    // The picture and the viewer show the job as it will now run: bent and unrolled, or flat.
    if (!GCodeFileNameWithPath.isEmpty() && (!AAxisOn || LineAAxis.ReadyToRun) && preview())
        LoadGCodeTask(GCodeFileNameWithPath);
    RefreshStatusAndControls();
}
