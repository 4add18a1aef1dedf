// The virtual table on the controller object: the mesh and its points file, the set-up of a freshly
// loaded job, the working file the run takes, and the "Virtual" box.

#include "machine/VirtualTableSetup.h"

#include "controller/ControlPanelContext.h"
#include "machine/JobFrame.h"
#include "machine/TouchPlateProbe.h"
#include "machine/RotaryAxis.h"
#include "machine/MachineMotion.h"

#include "controller/ControlPanelView.h"
#include "controller/DrovoLink.h"
#include "core/CommandStack.h"
#include "core/Dialogs.h"
#include "core/Exceptions.h"
#include "gcode/KVX.h"
#include "gcode/ToolpathHooks.h"
#include "gcode/ToolpathPreview.h"
#include "machine/MachineHelpers.h"
#include "settings/FloatText.h"
#include "settings/PreferencesObject.h"
#include "transforms/LineTransforms.h"
#include "transforms/VirtualPointsFile.h"

#include <QFileInfo>
#include <QLoggingCategory>
#include <QScopeGuard>
#include <cmath>

// Log category for the virtual table's messages: the mesh, the points file and the collection.
Q_LOGGING_CATEGORY(lcVirtual, "kestrow.transforms")

namespace {
// Names this short are no loaded job.
constexpr int ShortestJobName = 4;
} // namespace

// The line rewrite is built once, here, so the hooks added later in addTransformHooks can hand out
// the same LineTransforms pointer for every preview.
VirtualTableSetup::VirtualTableSetup(ControlPanelContext &panel)
    : panel(panel) {
    createLineTransforms();
}

VirtualTableSetup::~VirtualTableSetup() = default;

// The three hooks read panel and progress state each time they are called, not once at creation,
// so the rewrite follows the "Virtual" box and the current set-up.
void VirtualTableSetup::createLineTransforms() {
    LineTransforms::Hooks hooks;
    // The rewrite applies only when all three hold: the box is ticked, a preview exists and the
    // collection has finished for this job. Before setupComplete is set, the lines pass through
    // unchanged.
    hooks.virtualTableOn = [this] {
        const ToolpathPreview *view = panel.preview();
        return panel.VirtualZeroOn && view && virtualTable.setupComplete;
    };
    hooks.depthOffsetMm = [this] { return getVirtualDepthOffset(); };
    // With no preview there are no lines, so zero is reported rather than a stale count.
    hooks.lineCount = [this] {
        const ToolpathPreview *view = panel.preview();
        return view ? view->GCodeList().count() : 0;
    };
    m_lineTransforms = std::make_unique<LineTransforms>(panel.Triangles, virtualLines, std::move(hooks));
}

void VirtualTableSetup::setFourthAxis(FourthAxisLines *lines) {
    m_lineTransforms->setFourthAxis(lines);
}

// Each load's virtual set-up runs both tables: the A axis check follows the virtual check, and the
// A axis working file follows the virtual one, in that order.
void VirtualTableSetup::addTransformHooks(ToolpathHooks &hooks) {
    hooks.checkVirtual = [this] {
        checkVirtual();
        panel.rotaryAxis().checkAAxis();
    };
    hooks.writeWorkingFiles = [this](bool completed) {
        writeVirtualWorkingFile(completed);
        panel.rotaryAxis().writeAAxisWorkingFile(completed);
    };
    hooks.transforms = m_lineTransforms.get();
    hooks.passProgress = [this](int done, int total) { panel.passProgress(done, total); };
    hooks.passEnded = [this] { panel.passEnded(); };
    hooks.keepAnswering = [this] { panel.keepAnsweringDuringLoad(); };
    // The five mesh points as X/Y pairs, for drawing. It gives nothing under the same three
    // conditions that turn the rewrite off, so the picture and the rewrite agree.
    hooks.virtualMesh = [this]() -> std::optional<std::array<std::array<double, 2>, 5>> {
        const ToolpathPreview *view = panel.preview();
        if (!panel.VirtualZeroOn || !view || !virtualTable.setupComplete)
            return std::nullopt;
        std::array<std::array<double, 2>, 5> points;
        for (std::size_t i = 0; i < 5; ++i)
            points[i] = {panel.Triangles.VirtualAxes()[i][0], panel.Triangles.VirtualAxes()[i][1]};
        return points;
    };
    hooks.unrolledDiameterMm = [this] { return panel.rotaryAxis().unrolledDiameterMm(); };
}

QString VirtualTableSetup::virtualPointsFile() const {
    return panel.environment().startupFolder + QStringLiteral("vtc.kvx");
}

QString VirtualTableSetup::virtualWorkingFile() const {
    return panel.environment().startupFolder + QStringLiteral("vTemp.tap");
}

// When the collected points already equal the mesh's, nothing is rebuilt and the offset is 0.
// Otherwise the mesh's Update gives the offset.
double VirtualTableSetup::UpdateTriangles() {
    if (panel.Triangles.virtualAxesMatch(fiveAxes))
        return 0;
    double offset = 0;
    // A failed Update is held back until the mesh's points are written and shown, then thrown
    // again. The file and the window always end up showing the mesh's points, and the caller still
    // sees the failure.
    std::exception_ptr failure;
    try {
        offset = panel.Triangles.Update(fiveAxes);
    } catch (...) {
        failure = std::current_exception();
    }
    // The points shown and stored are the mesh's, whether or not the new ones made one.
    fiveAxes = panel.Triangles.VirtualAxes();
    setVirtualCoordinates(fiveAxes);
    if (failure)
        std::rethrow_exception(failure);
    return offset;
}

// The zero point is marked when the mesh's zero point is this location. The border text is shown
// with each point.
void VirtualTableSetup::showVirtualPoint(TAxesLocation location, const TAxes &point) {
    virtualPanel.UpdateForm(location, TKVX::ensureGlobal().FormatXyz(point, AxisText::Display),
                            panel.Triangles.getZeroPoint() == location, borderText());
}

// Writes the points file first, then shows each of the five points. Both use the same pAxes, so
// the file and the window match.
void VirtualTableSetup::setVirtualCoordinates(const TVirtualAxes &pAxes) {
    VirtualPointsFile::write(virtualPointsFile(), pAxes);
    for (int i = PointFrontLeft; i <= PointCenter; ++i)
        showVirtualPoint(static_cast<TAxesLocation>(i), pAxes[static_cast<std::size_t>(i)]);
}

TAxes VirtualTableSetup::getGCode(const QString &pXyz) {
    return VirtualPointsFile::readPoint(pXyz);
}

// An index outside the five locations is ignored, so a points file with extra lines cannot write
// past fiveAxes.
void VirtualTableSetup::setVirtualAxes(const QString &psXyz, int idx) {
    if (idx < PointFrontLeft || idx > PointCenter)
        return;
    fiveAxes[static_cast<std::size_t>(idx)] = getGCode(psXyz);
}

// The preference is kept in the display unit. In inches it is converted to millimetres, for
// example 0.02 in becomes 0.508 mm.
double VirtualTableSetup::getVirtualDepthOffset() const {
    const double offset = panel.Preferences->VirtualCutDepthOffset;
    return panel.Preferences->DefaultUnit == UsInches ? offset * 25.4 : offset;
}

// Each line the file yields is parsed into fiveAxes at its index and added to the list. Lines
// whose index is out of range are not stored, and the list then repeats whatever fiveAxes already
// holds there.
QList<TAxes> VirtualTableSetup::LoadVirtualReadings(const QString &pFileName) {
    QList<TAxes> points;
    const QString path = panel.environment().startupFolder + pFileName;
    const VirtualPointsFile::Outcome outcome = VirtualPointsFile::load(path, [&](const QString &line, int n) {
        setVirtualAxes(line, n);
        points << fiveAxes[static_cast<std::size_t>(n)];
    });
    // A missing file, or one deleted for a short first line, leaves the mesh as it is. Only files
    // actually read reach UpdateTriangles, and that call may throw.
    if (outcome == VirtualPointsFile::Outcome::Missing ||
        outcome == VirtualPointsFile::Outcome::DeletedShortFirstLine)
        return points;
    if (outcome == VirtualPointsFile::Outcome::DeletedLineWithoutEquals)
        qCWarning(lcVirtual) << "deleted" << path << "at a line without '='";
    UpdateTriangles();
    return points;
}

// Each fresh load starts the virtual table from nothing: progress flags, the counter and the
// virtual lines are cleared before the zero is found and the points are collected.
void VirtualTableSetup::checkVirtual() {
    if (!panel.VirtualZeroOn)
        return;
    virtualTable.setupComplete = false;
    virtualTable.fileLoaded = false;
    panel.Preferences->VirtualCounter = 0;
    virtualLines.ClearText();
    panel.view()->showVirtualTab();
    virtualPanel.resetForm(borderText());
    setVirtualAxes();
}

// A failed touch plate test unticks the box, so the job runs without the virtual table instead of
// probing with a plate that did not respond.
void VirtualTableSetup::setVirtualAxes() {
    if (panel.touchPlate().TouchPlateTestFailed()) {
        untickVirtualTable();
        return;
    }
    const ToolpathPreview *view = panel.preview();
    ZeroLocation = view ? view->ZeroLocation : NoZero;
    // The job gave no zero point. The operator is asked about each place in turn, and the first
    // "Yes" sets both the origin text and ZeroLocation. Five "No" answers leave NoZero.
    if (ZeroLocation == NoZero) {
        static const struct {
            const char *question;
            const char *origin;
            TZeroLocation location;
        } corners[] = {
            {"Is the Zero point in the front left corner?", "Bottom Left Corner", ZeroFrontLeft},
            {"Is the Zero point in the center?", "Center", ZeroCenter},
            {"Is the Zero point in the front right corner?", "Bottom Right Corner", ZeroFrontRight},
            {"Is the Zero point in the rear left corner?", "Top Left Corner", ZeroTopLeft},
            {"Is the Zero point in the rear right corner?", "Top Right Corner", ZeroTopRight},
        };
        for (const auto &corner : corners) {
            if (Dialogs::instance().ask(QString::fromLatin1(corner.question), QStringLiteral("Confirm"),
                                        DialogKind::Confirmation,
                                        DialogButton::Yes | DialogButton::No) == DialogButton::Yes) {
                panel.Origin = QString::fromLatin1(corner.origin);
                ZeroLocation = corner.location;
                break;
            }
        }
    }
    if (ZeroLocation == NoZero) {
        Dialogs::instance().ask(QStringLiteral("Your Zero point is not compatible with this code. No virtual "
                                               "points can be autoconfigured at this time."),
                                QStringLiteral("Virtual"), DialogKind::Warning, DialogButton::Abort);
        untickVirtualTable();
        return;
    }
    // Only these two areas are collected. Any other area returns here with setupComplete still
    // false, so the rewrite stays off.
    const TVirtualZone zone = panel.Preferences->CollectionArea;
    if (zone != TheMaterial && zone != TheImage)
        return;
    // The collection moves the machine: it runs as a task, nested in the load's when there is one.
    panel.CommandStack->RunCommand([this, zone] { setTheImage(zone); });
}

// Runs after the drawn passes. With the box unticked it leaves any earlier file alone.
void VirtualTableSetup::writeVirtualWorkingFile(bool passesCompleted) {
    if (!panel.VirtualZeroOn)
        return;
    ToolpathPreview *view = panel.preview();
    const QString path = virtualWorkingFile();
    // A working file of an earlier load must never stand in for this one.
    TransformedLines::deleteFile(path);
    // The created flag is cleared only when a preview exists. Without one, it keeps its earlier
    // value even though the file was just deleted.
    if (view)
        virtualTable.fileCreated = false;
    // Complete means every line of the job has a virtual counterpart. For example, 1200 preview
    // lines with 1150 virtual lines writes no file, and a later tick of the box reloads the job.
    const bool complete =
        view && virtualTable.setupComplete && virtualLines.count() == view->GCodeList().count();
    if (passesCompleted && complete) {
        virtualLines.writeFile(path);
        // An empty virtual list writes a file but does not count as created.
        virtualTable.fileCreated = virtualLines.count() > 0;
    } else if (!passesCompleted) {
        qCWarning(lcVirtual) << "no virtual working file: the display passes failed";
    }
    virtualLines.announce();
}

// The mode flags are recomputed before the box is read, so later checks see the new virtual state.
void VirtualTableSetup::VirtualViewClick() {
    panel.machineMotion().recomputeModeFlags();
    if (!panel.VirtualZeroOn) {
        leaveVirtualTable();
        panel.RefreshStatusAndControls();
        return;
    }
    // Run stays disabled while the set-up runs. The guard enables it again on every exit,
    // including a throw from the load task.
    const auto runEnabledAgain = qScopeGuard([this] { panel.view()->setRunEnabled(true); });
    panel.view()->setRunEnabled(false);
    if (panel.GCodeFileName.size() > ShortestJobName) {
        panel.view()->showVirtualTab();
        ToolpathPreview *view = panel.preview();
        const bool workingFileReady =
            view && virtualTable.fileCreated && QFileInfo::exists(virtualWorkingFile());
        const int32_t limit = panel.Preferences->VirtualLimit;
        bool reload = true;
        // The operator is asked only when a working file exists and the limit allows reuse. Limit
        // 0 always asks. Limit 3 with a counter of 1 asks, and with a counter of 3 reloads without
        // asking. Any negative limit reloads without asking.
        if (workingFileReady && !(limit != 0 && (limit <= 0 || panel.Preferences->VirtualCounter >= limit))) {
            reload = Dialogs::instance().ask(QStringLiteral("Do you want to reload the file?"),
                                             QStringLiteral("Virtual"), DialogKind::Confirmation,
                                             DialogButton::Yes | DialogButton::No) == DialogButton::Yes;
        }
        if (reload) {
            panel.LoadGCodeTask(panel.GCodeFileNameWithPath);
        } else {
            // The mesh and its working file still belong to the loaded job: they run as they are.
            fiveAxes = panel.Triangles.VirtualAxes();
            for (int i = PointFrontLeft; i <= PointCenter; ++i)
                showVirtualPoint(static_cast<TAxesLocation>(i), fiveAxes[static_cast<std::size_t>(i)]);
            virtualTable.setupComplete = true;
            panel.setRunFile(virtualWorkingFile());
        }
    }
    panel.RefreshStatusAndControls();
}

// Resets the collection window and shows the plain G-code tab before switching what runs.
void VirtualTableSetup::leaveVirtualTable() {
    virtualPanel.resetForm(borderText());
    panel.view()->showGCodeTab();
    // What runs is what the operator now sees: the job itself, not its corrected copy.
    if (!panel.RunFileWithPath.isEmpty() && panel.RunFileWithPath == virtualWorkingFile())
        panel.setRunFile(panel.GCodeFileNameWithPath);
}

void VirtualTableSetup::untickVirtualTable() {
    panel.view()->clearVirtualView();
    panel.machineMotion().recomputeModeFlags();
    leaveVirtualTable();
}

// Declares lcVirtual for the collection code that follows.
Q_DECLARE_LOGGING_CATEGORY(lcVirtual)

namespace {

// Stored corners this close to the new area are the same area.
constexpr double ReuseTolerance = 0.01;

// The NoExtent markers mean the preview never saw motion on that axis. Both ends must have moved
// off their marker to count as an extent.
bool extentSet(double minimum, double maximum) {
    return minimum != TGValue::NoExtentMin && maximum != TGValue::NoExtentMax;
}

// The reason a collection ended early, for the log.
struct Failed {};

} // namespace

// The border in millimetres. It is kept in the display unit, so an inch value is multiplied by
// 25.4.
double VirtualTableSetup::getBorderSize() const {
    const double b = panel.Preferences->BorderSize;
    return panel.Preferences->DefaultUnit == UsInches ? b * 25.4 : b;
}

// The border is shown only for the material area. The image area always shows zero, matching the
// collection, which measures that area from the cut extents.
QString VirtualTableSetup::borderText() const {
    return panel.Preferences->CollectionArea == TheMaterial
               ? QStringLiteral("Borders = ") + floatText(panel.Preferences->BorderSize)
               : QStringLiteral("Borders = 0.0");
}

void VirtualTableSetup::updateBorders() {
    virtualPanel.updateBorders(borderText());
}

// Compares only X and Y, so two probes at one spot at different heights count as the same place.
bool VirtualTableSetup::xyMatches(const TAxes &a, const TAxes &b) {
    return a[0] == b[0] && a[1] == b[1];
}

// The start position is taken before anything moves, so a collection that fails can return the
// machine there.
void VirtualTableSetup::setTheImage(TVirtualZone zone) {
    panel.machineMotion().recomputeModeFlags();
    panel.CommandStack->updateStatus();
    const TAxes start = panel.CommandStack->getPosition();
    try {
        LoadVirtualReadings();
    } catch (const Exception &e) {
        qCWarning(lcVirtual) << "stored points not read:" << e.message();
    }
    // All five points are lifted to the mesh's high point plus the safe height, so the first move
    // to a point passes over the surface.
    const double h = panel.Triangles.getHighPoint() + panel.machineMotion().getSafeHeightUp();
    for (TAxes &p : fiveAxes)
        p[2] = h;

    ToolpathPreview *view = panel.preview();
    if (!view)
        throw Exception(QStringLiteral("The virtual points need a loaded job to collect over."));
    const TGValue &cur = view->CurPos();
    double minX = cur.MinTravel[0], maxX = cur.MaxTravel[0];
    double minY = cur.MinTravel[1], maxY = cur.MaxTravel[1];
    // The reader's origin values give the size. A zero size falls back to the travel span, for
    // example travel from 10 to 310 gives w = 300.
    double w = view->reader().OriginX;
    double l = view->reader().OriginY;
    const bool travelX = extentSet(minX, maxX), travelY = extentSet(minY, maxY);
    if (w == 0 && travelX)
        w = maxX - minX;
    if (l == 0 && travelY)
        l = maxY - minY;
    const bool cutX = extentSet(cur.MinCut[0], cur.MaxCut[0]);
    const bool cutY = extentSet(cur.MinCut[1], cur.MaxCut[1]);
    const auto refuse = [] {
        Dialogs::instance().tell(QStringLiteral("/!\\ System is unable to read the header and values of this "
                                                "file. Please update your postprocessor, kick out a new .tap "
                                                "file and try again."),
                                 QStringLiteral("/!\\ Unable to do Virtual Collection"), DialogKind::Warning);
    };
    // Refuses only when no extents are known and one side has no size. The later check also
    // catches areas that are empty.
    if (!cutX && !cutY && !travelX && !travelY && (w == 0 || l == 0)) {
        refuse();
        return;
    }
    // The image area uses the cut extents where they exist, so the probes land on what is cut, not
    // on rapid moves. Without cut extents it uses the travel span.
    if (zone == TheImage) {
        if (cutX) {
            minX = cur.MinCut[0];
            maxX = cur.MaxCut[0];
            w = maxX - minX;
        } else if (cur.MaxTravel[0] != TGValue::NoExtentMax || cur.MinTravel[0] != TGValue::NoExtentMin) {
            w = maxX - minX;
        }
        if (cutY) {
            minY = cur.MinCut[1];
            maxY = cur.MaxCut[1];
            l = maxY - minY;
        } else if (cur.MaxTravel[1] != TGValue::NoExtentMax || cur.MinTravel[1] != TGValue::NoExtentMin) {
            l = maxY - minY;
        }
    }
    // The preview writes extents it never saw back as small numbers when it sizes the picture, so
    // the markers alone do not tell a job without an area: one without width or depth has none to
    // probe, and five probes would only end in a failed mesh.
    if (!(w > 0) || !(l > 0) || !(maxX > minX) || !(maxY > minY)) {
        refuse();
        return;
    }
    // The extents and sizes are scaled by the unit conversion, so they share a unit with the
    // border and with the mesh corners compared below.
    const double u = TKVX::ensureGlobal().UnitConversion;
    minX *= u, maxX *= u, minY *= u, maxY *= u, w *= u, l *= u;

    // A border is kept only where twice of it is less than a fifth of the size.
    double b = getBorderSize();
    // This is 2b < 0.2w. With w = 100 and b = 5, 80 < 90, so the border is kept and the probes run
    // from 5 to 95. With b = 12, 80 < 76 fails and no border is kept on X.
    const bool borderX = 0.8 * w < w - 2 * b;
    const bool borderY = 0.8 * l < l - 2 * b;
    if (borderX) {
        minX += b;
        maxX -= b;
        w -= 2 * b;
    }
    if (borderY) {
        minY += b;
        maxY -= b;
        l -= 2 * b;
    }
    if (!borderX && !borderY)
        b = 0;
    m_collectionBorder = {borderX ? b : 0.0, borderY ? b : 0.0};
    const double cx = (minX + maxX) / 2, cy = (minY + maxY) / 2;
    qCDebug(lcVirtual) << "collecting over" << minX << maxX << minY << maxY << "border" << b;

    // A points file is reused only when the mesh corners lie within ReuseTolerance of the new
    // area: front-left against min X/Y, front-right against max X, top-left against max Y.
    if (QFileInfo::exists(virtualPointsFile())) {
        setVirtualCoordinates(panel.Triangles.VirtualAxes());
        const TVirtualAxes &m = panel.Triangles.VirtualAxes();
        const bool fits = std::abs(m[PointFrontLeft][0] - minX) < ReuseTolerance &&
                          std::abs(m[PointFrontRight][0] - maxX) < ReuseTolerance &&
                          std::abs(m[PointFrontLeft][1] - minY) < ReuseTolerance &&
                          std::abs(m[PointTopLeft][1] - maxY) < ReuseTolerance;
        if (fits) {
            // With RunWithLastFivePoints the old points are used without asking, and the tap-off
            // reset and the plate reminder are skipped too.
            const bool reuse =
                panel.RunWithLastFivePoints ||
                Dialogs::instance().ask(
                    QStringLiteral("Would you like to use existing File Preferences Virtual settings?"),
                    QStringLiteral("Virtual"), DialogKind::Confirmation,
                    DialogButton::Yes | DialogButton::No) == DialogButton::Yes;
            if (reuse) {
                fiveAxes = panel.Triangles.VirtualAxes();
                virtualTable.setupComplete = true;
                if (!panel.RunWithLastFivePoints) {
                    panel.touchPlate().setTapOffPointToZero();
                    panel.dlgResult = static_cast<int32_t>(Dialogs::instance().ask(
                        QStringLiteral("Please Remove Touchplate!"), QStringLiteral("Remove Touchplate"),
                        DialogKind::Warning, DialogButton::Ok));
                }
                return;
            }
        }
    }
    virtualPanel.resetForm(borderText());

    // Probing goes around the corners and ends at the centre, so the centre probe is last and its
    // result becomes the Z reference.
    static const struct {
        TAxesLocation location;
        bool right, rear, centre;
    } order[] = {
        {PointFrontLeft, false, false, false}, {PointFrontRight, true, false, false},
        {PointTopRight, true, true, false},    {PointTopLeft, false, true, false},
        {PointCenter, false, false, true},
    };
    bool failed = false;
    TAxes reference{};
    std::exception_ptr interrupted;
    try {
        for (const auto &step : order) {
            const double x = step.centre ? cx : step.right ? maxX : minX;
            const double y = step.centre ? cy : step.rear ? maxY : minY;
            const bool probed = setPoint(step.location, reference, x, y, step.centre);
            const TAxes &stored = fiveAxes[static_cast<std::size_t>(step.location)];
            // Stops at the first point the probe did not reach, or whose stored X/Y is not the one
            // the probe returned. The mesh is built only from five good points.
            if (!probed || stored[0] != reference[0] || stored[1] != reference[1]) {
                qCInfo(lcVirtual) << "collection ended at point" << int(step.location);
                failed = true;
                break;
            }
        }
        if (!failed) {
            UpdateTriangles();
            // The surface under the centre defines Z: with the table on, the mesh height there is
            // taken off, so the surface at the job's origin becomes the reference.
            panel.machineMotion().setAxisToZero(2, reference);
            virtualTable.setupComplete = true;
        }
    } catch (...) {
        failed = true;
        interrupted = std::current_exception();
    }

    // Cleared so that moves after the collection are not refused by the stop.
    panel.CommandStack->stopMovement = false;
    // A front-left X equal to the centre's is treated like a failed collection, and the mesh's own
    // points are restored.
    if (failed || fiveAxes[PointFrontLeft][0] == fiveAxes[PointCenter][0]) {
        fiveAxes = panel.Triangles.VirtualAxes();
        // A stop leaves the router where it stopped: nothing moves after a stop unless asked.
        if (!interrupted)
            panel.machineMotion().MoveToPosition(start);
        // A job whose virtual file was already loaded keeps its old mesh and stays ready.
        // Otherwise the box is unticked and the job runs unchanged.
        if (virtualTable.fileLoaded) {
            setVirtualCoordinates(fiveAxes);
            virtualTable.setupComplete = true;
        } else {
            untickVirtualTable();
        }
    } else {
        const TAxes here = panel.CommandStack->getPosition();
        // After a good collection the machine goes to X0 Y0 at the safe height above the centre's
        // probed Z. It keeps the current A so the rotary axis does not turn.
        panel.machineMotion().GotoAxesForVirtualRun(
            {0, 0, panel.machineMotion().getSafeHeightUp() + fiveAxes[PointCenter][2], here[3]});
    }
    if (interrupted)
        std::rethrow_exception(interrupted);
}

bool VirtualTableSetup::setPoint(TAxesLocation location, TAxes &reference, double x, double y, bool centre) {
    // Both the feed override and the jog speed are raised to full for the move and the probe. The
    // guard puts the jog percentage back and restores the override on every exit, swallowing an
    // error from that restore.
    if (panel.CommandStack->Status.FeedRateOverride < panel.FullFeedRatePercent)
        panel.setFeedRateOverride(panel.FullFeedRatePercent);
    const int32_t jogPercent = panel.JogVelocityPercentage;
    panel.JogVelocityPercentage = panel.FullFeedRatePercent;
    const auto restore = qScopeGuard([this, jogPercent] {
        panel.JogVelocityPercentage = jogPercent;
        try {
            panel.setFeedRateOverride();
        } catch (...) {
        }
    });

    TAxes &element = fiveAxes[static_cast<std::size_t>(location)];
    // The target keeps the machine's current Z and the point's own A, so only X and Y change in
    // the move to the point.
    element = {x, y, panel.CommandStack->getPosition()[2], element[3]};
    panel.machineMotion().MoveToPositionWithClearanceOverride(element);
    const TAxes before = panel.CommandStack->getPosition();
    reference = getVirtualAxes(element, location, centre);
    // True only when the probe changed Z. An unchanged height means the plate was never touched.
    return reference[2] != before[2];
}

TAxes VirtualTableSetup::getVirtualAxes(const TAxes &target, TAxesLocation location, bool centre) {
    Q_UNUSED(target);
    TAxes result = panel.CommandStack->getPosition();
    if (panel.CommandStack->Status.FeedRateOverride < panel.FullFeedRatePercent)
        panel.setFeedRateOverride(panel.FullFeedRatePercent);
    // Sets the router target to the material for this probe. The guard afterwards restores the
    // override, the probe polarity and the stop mode, swallowing any failure.
    panel.routerTarget = MaterialOffset;
    const auto restore = qScopeGuard([this] {
        try {
            panel.setFeedRateOverride();
            panel.touchPlate().ResetProbePolarity();
            DrovoLink::setStopModeNone(DrovoLink::Retry::No);
        } catch (...) {
        }
    });

    const int s = panel.machineMotion().getSafeAxis();
    // The probe rises first along the safe axis. A sideways right mount probes in the positive
    // direction, any other mount in the negative direction.
    const TAxes p = panel.touchPlate().getOffset(s, TouchPlateProbe::RiseFirst::Yes,
                                                 panel.machineMotion().isSidewaysRightMount()
                                                     ? TouchPlateProbe::ProbeDirection::Positive
                                                     : TouchPlateProbe::ProbeDirection::Negative);
    const ToolpathPreview *view = panel.preview();
    // No movement on the probed axis means no contact. The current position is returned, and the
    // box is unticked unless a virtual file is already loaded for a shown job.
    if (p[static_cast<std::size_t>(s)] == result[static_cast<std::size_t>(s)]) {
        panel.touchPlate().ResetProbePolarity();
        if (!(view && virtualTable.fileLoaded))
            untickVirtualTable();
        return result;
    }
    result = p;
    if (location >= PointFrontLeft && location <= PointCenter) {
        fiveAxes[static_cast<std::size_t>(location)] = p;
        showVirtualPoint(location, p);
    }
    // A stopped probe clears the stop flag and skips the reminder. Otherwise the plate reminder
    // comes after the centre probe, or after a probe at the centre's X/Y, when a touch plate is in
    // use.
    if (panel.StopTouchPlate) {
        panel.StopTouchPlate = false;
    } else if ((centre || xyMatches(p, fiveAxes[PointCenter])) && panel.useTouchplate) {
        Dialogs::instance().tell(QStringLiteral("Please remove the Touch Plate."),
                                 QStringLiteral("Remove Touchplate"), DialogKind::Information);
    }
    return result;
}

// Run is disabled for the whole click. The guard enables it again however the click ends.
void VirtualTableSetup::VirtualStartClick() {
    const auto runEnabledAgain = qScopeGuard([this] { panel.view()->setRunEnabled(true); });
    panel.view()->setRunEnabled(false);
    panel.RefreshStatusAndControls();
    const bool ticked = panel.view()->virtualViewOn();
    const bool jobLoaded = panel.GCodeFileName.size() >= 5;
    if (!jobLoaded) {
        Dialogs::instance().tell(
            QStringLiteral("A file must be loaded before you can set the virtual points!"),
            QStringLiteral("Virtual"), DialogKind::Information);
        return;
    }
    // "Start" starts: an unticked box is ticked quietly, then the job is set up as a tick would.
    if (!ticked)
        panel.view()->tickVirtualViewQuietly();
    VirtualViewClick();
}

// Limit 1 with counter 2 meets the counter >= limit test in VirtualViewClick, so the job reloads
// and collects anew without asking about the stored file.
void VirtualTableSetup::RunVirtualSetupExecute() {
    panel.view()->showVirtualTab();
    // A new collection, not the stored working file: the box reloads the job.
    panel.Preferences->VirtualLimit = 1;
    panel.Preferences->VirtualCounter = 2;
    VirtualStartClick();
}

// Each click moves the window one step: mesh points shown, then the same corners pushed outward by
// the border, then a reset.
void VirtualTableSetup::VirtualImageClick() {
    using Status = VirtualCollectionPanel::Status;
    const TVirtualAxes &m = panel.Triangles.VirtualAxes();
    switch (virtualPanel.status()) {
    case Status::Hidden: {
        virtualPanel.setStatus(Status::Adjusted);
        for (int i = PointFrontLeft; i <= PointCenter; ++i)
            showVirtualPoint(static_cast<TAxesLocation>(i), m[static_cast<std::size_t>(i)]);
        break;
    }
    case Status::Adjusted: {
        virtualPanel.setStatus(Status::WithoutBorder);
        // Outward by the border the collection kept, on each axis where it kept one.
        static constexpr std::array<std::array<double, 2>, 4> outward{{{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}};
        for (int i = PointFrontLeft; i <= PointTopLeft; ++i) {
            TAxes p = m[static_cast<std::size_t>(i)];
            p[0] += outward[static_cast<std::size_t>(i)][0] * m_collectionBorder[0];
            p[1] += outward[static_cast<std::size_t>(i)][1] * m_collectionBorder[1];
            p[2] = panel.Triangles.heightAt(p[0], p[1]);
            showVirtualPoint(static_cast<TAxesLocation>(i), p);
        }
        showVirtualPoint(PointCenter, m[PointCenter]);
        break;
    }
    case Status::WithoutBorder:
        virtualPanel.resetForm(borderText());
        break;
    }
}

// With no cutting extents there is nothing to compare, so the run may go on.
bool VirtualTableSetup::virtualAreaCoversJob() {
    const std::optional<std::array<double, 4>> job = panel.jobFrame().cuttingExtents();
    if (!job)
        return true;
    const TVirtualAxes &m = panel.Triangles.VirtualAxes();
    // Without a probed area there is nothing the job could reach beyond: no points, no question.
    if (!virtualTable.setupComplete || m[PointFrontRight][0] <= m[PointFrontLeft][0] ||
        m[PointTopLeft][1] <= m[PointFrontLeft][1])
        return true;
    // The collection keeps its border inside the job whichever area it covers.
    const double b = getBorderSize();
    // How far the job passes each mesh edge, positive when it goes beyond. For example, a mesh
    // left edge at X 10 and a job starting at X 3 gives 7 on the left.
    const struct {
        double beyond;
        const char *side;
    } sides[] = {
        {m[PointFrontLeft][0] - (*job)[0], "on the left"},
        {(*job)[1] - m[PointFrontRight][0], "on the right"},
        {m[PointFrontLeft][1] - (*job)[2], "at the front"},
        {(*job)[3] - m[PointTopLeft][1], "at the rear"},
    };
    // The side the job leaves farthest, when that is beyond the border.
    const auto *worst = &sides[0];
    for (const auto &side : sides)
        if (side.beyond > worst->beyond)
            worst = &side;
    // Within the border (plus what rounding leaves) the mesh still covers the job.
    if (worst->beyond <= b + 0.001)
        return true;
    // The distance is shown in display units, with one decimal when no conversion applies and
    // three otherwise.
    const double u = TKVX::ensureGlobal().UnitConversion;
    const QString text =
        QStringLiteral("The job reaches %1%2 beyond the probed area %3. Probe again over the whole job?")
            .arg(worst->beyond / u, 0, 'f', u == 1.0 ? 1 : 3)
            .arg(panel.DisplayUnits)
            .arg(QString::fromLatin1(worst->side));
    // Any answer but Yes lets the run go on over the existing mesh.
    if (Dialogs::instance().ask(text, QStringLiteral("Virtual"), DialogKind::Confirmation,
                                DialogButton::Yes | DialogButton::No) != DialogButton::Yes)
        return true;
    // A fresh collection: the stored points no longer stand for this job.
    QFile::remove(virtualPointsFile());
    panel.LoadGCodeTask(panel.GCodeFileNameWithPath);
    return false;
}
