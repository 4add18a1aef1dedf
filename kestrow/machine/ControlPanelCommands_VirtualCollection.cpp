// Collecting the virtual table's five points: the work area from the loaded job, the stored points
// offered again when they fit it, the five touch-plate probes in their order, the mesh, the surface
// as the Z origin and the move to the run's start.

#include "controller/ControlPanelCommands.h"

#include "machine/MachineHelpers.h"

#include "controller/ControlPanelView.h"
#include "controller/DrovoLink.h"
#include "core/CommandStack.h"
#include "core/Dialogs.h"
#include "core/Exceptions.h"
#include "gcode/KVX.h"
#include "gcode/ToolpathPreview.h"
#include "settings/FloatText.h"
#include "settings/PreferencesObject.h"

#include <QFileInfo>
#include <QLoggingCategory>
#include <QScopeGuard>

#include <cmath>

// Probes five points of the virtual table and builds the surface mesh from them. setTheImage takes
// the work area from the loaded job's cut or travel extents, shrinks it by the border, and offers
// the stored points again when their corners match within 0.01. Otherwise it probes the four
// corners and then the centre through setPoint, which travels at clearance and calls
// getVirtualAxes, which in turn calls getOffset. A complete set updates the mesh, makes the centre
// surface the Z origin and moves to the run start; a failed or interrupted set falls back to the
// stored points. The remaining methods drive the panel buttons and check whether the probed area
// still covers the job.
Q_DECLARE_LOGGING_CATEGORY(lcVirtual)

namespace {

// Stored corners this close to the new area are the same area.
constexpr double ReuseTolerance = 0.01;

// An extent counts as set only when both markers have been replaced, which means the job reported
// that extent.
bool extentSet(double minimum, double maximum) {
    return minimum != TGValue::NoExtentMin && maximum != TGValue::NoExtentMax;
}

// The reason a collection ended early, for the log.
struct Failed {};

} // namespace

double TControlPanelCommands::getBorderSize() const {
    const double b = Preferences->BorderSize;
    return Preferences->DefaultUnit == UsInches ? b * 25.4 : b;
}

QString TControlPanelCommands::borderText() const {
    // Shows the stored value in preference units, and a zero border for any other collection area.
    return Preferences->CollectionArea == TheMaterial
               ? QStringLiteral("Borders = ") + floatText(Preferences->BorderSize)
               : QStringLiteral("Borders = 0.0");
}

void TControlPanelCommands::updateBorders() {
    virtualPanel.updateBorders(borderText());
}

bool TControlPanelCommands::xyMatches(const TAxes &a, const TAxes &b) {
    return a[0] == b[0] && a[1] == b[1];
}

void TControlPanelCommands::setTheImage(TVirtualZone zone) {
    recomputeModeFlags();
    CommandStack->updateStatus();
    const TAxes start = CommandStack->getPosition();
    try {
        LoadVirtualReadings();
    } catch (const Exception &e) {
        qCWarning(lcVirtual) << "stored points not read:" << e.message();
    }
    // Every point starts at the mesh's high point plus the safe height, and each probed entry
    // replaces this.
    const double h = Triangles.getHighPoint() + getSafeHeightUp();
    for (TAxes &p : fiveAxes)
        p[2] = h;

    ToolpathPreview *view = preview();
    if (!view)
        throw Exception(QStringLiteral("The virtual points need a loaded job to collect over."));
    const TGValue &cur = view->CurPos();
    double minX = cur.MinTravel[0], maxX = cur.MaxTravel[0];
    double minY = cur.MinTravel[1], maxY = cur.MaxTravel[1];
    // Width and depth start from the reader's origin fields and fall back to the travel span when
    // these are 0.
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
    // Refuses only when there is no extent at all and no usable size.
    if (!cutX && !cutY && !travelX && !travelY && (w == 0 || l == 0)) {
        refuse();
        return;
    }
    // For the image zone, cut extents win over travel; for other zones, the travel extents and the
    // origin-based size are kept.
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
    const double u = TKVX::ensureGlobal().UnitConversion;
    // Everything from here on is in machine units.
    minX *= u, maxX *= u, minY *= u, maxY *= u, w *= u, l *= u;

    // A border is kept only where twice of it is less than a fifth of the size.
    double b = getBorderSize();
    // A border of 5 on a width of 100 passes, since 80 < 90, and the width becomes 90. A border of
    // 15 fails, since 80 < 70 is false, so X gets no border.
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
    // The border is kept per axis so that VirtualImageClick can push the corners back out.
    m_collectionBorder = {borderX ? b : 0.0, borderY ? b : 0.0};
    const double cx = (minX + maxX) / 2, cy = (minY + maxY) / 2;
    qCDebug(lcVirtual) << "collecting over" << minX << maxX << minY << maxY << "border" << b;

    if (QFileInfo::exists(virtualPointsFile())) {
        setVirtualCoordinates(Triangles.VirtualAxes());
        const TVirtualAxes &m = Triangles.VirtualAxes();
        // Reuse needs the stored front-left, front-right and top-left corners to lie within 0.01
        // of the new area's edges.
        const bool fits = std::abs(m[PointFrontLeft][0] - minX) < ReuseTolerance &&
                          std::abs(m[PointFrontRight][0] - maxX) < ReuseTolerance &&
                          std::abs(m[PointFrontLeft][1] - minY) < ReuseTolerance &&
                          std::abs(m[PointTopLeft][1] - maxY) < ReuseTolerance;
        if (fits) {
            // With RunWithLastFivePoints set, the stored points are reused without asking.
            const bool reuse =
                RunWithLastFivePoints ||
                Dialogs::instance().ask(
                    QStringLiteral("Would you like to use existing File Preferences Virtual settings?"),
                    QStringLiteral("Virtual"), DialogKind::Confirmation,
                    DialogButton::Yes | DialogButton::No) == DialogButton::Yes;
            if (reuse) {
                fiveAxes = Triangles.VirtualAxes();
                virtualTable.setupComplete = true;
                if (!RunWithLastFivePoints) {
                    // When the operator chose reuse, the surface is still probed as the Z origin
                    // and the operator is asked to remove the plate; the method then returns
                    // without collecting.
                    setTapOffPointToZero();
                    dlgResult = static_cast<int32_t>(Dialogs::instance().ask(
                        QStringLiteral("Please Remove Touchplate!"), QStringLiteral("Remove Touchplate"),
                        DialogKind::Warning, DialogButton::Ok));
                }
                return;
            }
        }
    }
    virtualPanel.resetForm(borderText());

    // This is the probe order; for each point, right, rear and centre choose maxX or minX, maxY or
    // minY, or the area's centre.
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
            // getVirtualAxes writes a probe into fiveAxes only on success, so a stored X or Y that
            // differs from the reference marks a point that was not probed, just as a false from
            // setPoint does.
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
            setAxisToZero(2, reference);
            virtualTable.setupComplete = true;
        }
    } catch (...) {
        failed = true;
        // Any exception is kept so that the cleanup below still runs; it is rethrown at the end.
        interrupted = std::current_exception();
    }

    CommandStack->stopMovement = false;
    // A front-left X that equals the centre X is handled like a failure.
    if (failed || fiveAxes[PointFrontLeft][0] == fiveAxes[PointCenter][0]) {
        // Falls back to the stored points, which go to setVirtualCoordinates when a points file
        // was loaded; otherwise the box is unticked.
        fiveAxes = Triangles.VirtualAxes();
        // A stop leaves the router where it stopped: nothing moves after a stop unless asked.
        if (!interrupted)
            MoveToPosition(start);
        if (virtualTable.fileLoaded) {
            setVirtualCoordinates(fiveAxes);
            virtualTable.setupComplete = true;
        } else {
            untickVirtualTable();
        }
    } else {
        const TAxes here = CommandStack->getPosition();
        // On success, moves to X 0, Y 0 at safe height above the probed centre, keeping A;
        // GotoAxesForVirtualRun asks first when that Z is below 0.
        GotoAxesForVirtualRun({0, 0, getSafeHeightUp() + fiveAxes[PointCenter][2], here[3]});
    }
    if (interrupted)
        std::rethrow_exception(interrupted);
}

bool TControlPanelCommands::setPoint(TAxesLocation location, TAxes &reference, double x, double y,
                                     bool centre) {
    // Raises the feed override to full while the point is reached and probed. The scope guard
    // restores the jog percentage and the override on every exit, ignoring errors while doing so.
    if (CommandStack->Status.FeedRateOverride < FullFeedRatePercent)
        setFeedRateOverride(FullFeedRatePercent);
    const int32_t jogPercent = JogVelocityPercentage;
    JogVelocityPercentage = FullFeedRatePercent;
    const auto restore = qScopeGuard([this, jogPercent] {
        JogVelocityPercentage = jogPercent;
        try {
            setFeedRateOverride();
        } catch (...) {
        }
    });

    TAxes &element = fiveAxes[static_cast<std::size_t>(location)];
    // Sets X and Y, keeps Z at the current reading, and keeps A from the stored entry.
    element = {x, y, CommandStack->getPosition()[2], element[3]};
    MoveToPositionWithClearanceOverride(element);
    const TAxes before = CommandStack->getPosition();
    reference = getVirtualAxes(element, location, centre);
    // After a failed probe getOffset returns the start position, so the Z reading is unchanged and
    // the result is false.
    return reference[2] != before[2];
}

TAxes TControlPanelCommands::getVirtualAxes(const TAxes &target, TAxesLocation location, bool centre) {
    Q_UNUSED(target);
    TAxes result = CommandStack->getPosition();
    if (CommandStack->Status.FeedRateOverride < FullFeedRatePercent)
        setFeedRateOverride(FullFeedRatePercent);
    routerTarget = MaterialOffset;
    const auto restore = qScopeGuard([this] {
        try {
            setFeedRateOverride();
            ResetProbePolarity();
            DrovoLink::setStopModeNone(DrovoLink::Retry::No);
        } catch (...) {
        }
    });

    const int s = getSafeAxis();
    // Probes along the safe axis after rising to clearance; it probes upward only on a right-side
    // lathe mount.
    const TAxes p = getOffset(s, RiseFirst::Yes,
                              isSidewaysRightMount() ? ProbeDirection::Positive : ProbeDirection::Negative);
    const ToolpathPreview *view = preview();
    // An unchanged coordinate means nothing was probed; the box is then unticked unless a preview
    // exists and virtualTable.fileLoaded is set.
    if (p[static_cast<std::size_t>(s)] == result[static_cast<std::size_t>(s)]) {
        ResetProbePolarity();
        if (!(view && virtualTable.fileLoaded))
            untickVirtualTable();
        return result;
    }
    result = p;
    if (location >= PointFrontLeft && location <= PointCenter) {
        fiveAxes[static_cast<std::size_t>(location)] = p;
        showVirtualPoint(location, p);
    }
    // An operator stop only clears StopTouchPlate. Otherwise, when the plate was used, the
    // remove-plate message appears after the centre point or after any probe landing on the
    // centre's X and Y.
    if (StopTouchPlate) {
        StopTouchPlate = false;
    } else if ((centre || xyMatches(p, fiveAxes[PointCenter])) && useTouchplate) {
        Dialogs::instance().tell(QStringLiteral("Please remove the Touch Plate."),
                                 QStringLiteral("Remove Touchplate"), DialogKind::Information);
    }
    return result;
}

void TControlPanelCommands::VirtualStartClick() {
    // The Run button stays disabled for the whole setup, and the guard re-enables it on every
    // exit.
    const auto runEnabledAgain = qScopeGuard([this] {
        if (m_view)
            m_view->setRunEnabled(true);
    });
    if (m_view)
        m_view->setRunEnabled(false);
    RefreshStatusAndControls();
    const bool ticked = m_view && m_view->virtualViewOn();
    // A name shorter than 5 characters counts as no job; "a.tap" is just long enough.
    const bool jobLoaded = GCodeFileName.size() >= 5;
    if (!jobLoaded) {
        Dialogs::instance().tell(
            QStringLiteral("A file must be loaded before you can set the virtual points!"),
            QStringLiteral("Virtual"), DialogKind::Information);
        return;
    }
    // "Start" starts: an unticked box is ticked quietly, then the job is set up as a tick would.
    if (!ticked && m_view)
        m_view->tickVirtualViewQuietly();
    VirtualViewClick();
}

void TControlPanelCommands::RunVirtualSetupExecute() {
    if (m_view)
        m_view->showVirtualTab();
    // A new collection, not the stored working file: the box reloads the job.
    Preferences->VirtualLimit = 1;
    Preferences->VirtualCounter = 2;
    VirtualStartClick();
}

void TControlPanelCommands::VirtualImageClick() {
    using Status = VirtualCollectionPanel::Status;
    const TVirtualAxes &m = Triangles.VirtualAxes();
    // Each click advances one state: first the stored points, then the corners with the border
    // added back, then the empty form.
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
            p[2] = Triangles.heightAt(p[0], p[1]);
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

bool TControlPanelCommands::virtualAreaCoversJob() {
    const std::optional<std::array<double, 4>> job = cuttingExtents();
    // With no cutting extents there is nothing to compare, so the job is treated as covered.
    if (!job)
        return true;
    const TVirtualAxes &m = Triangles.VirtualAxes();
    // The collection keeps its border inside the job whichever area it covers.
    const double b = getBorderSize();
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
    const double u = TKVX::ensureGlobal().UnitConversion;
    // Shows one decimal when UnitConversion is 1 and three otherwise.
    const QString text =
        QStringLiteral("The job reaches %1%2 beyond the probed area %3. Probe again over the whole job?")
            .arg(worst->beyond / u, 0, 'f', u == 1.0 ? 1 : 3)
            .arg(DisplayUnits)
            .arg(QString::fromLatin1(worst->side));
    // Declining returns true, as if the job were covered.
    if (Dialogs::instance().ask(text, QStringLiteral("Virtual"), DialogKind::Confirmation,
                                DialogButton::Yes | DialogButton::No) != DialogButton::Yes)
        return true;
    // A fresh collection: the stored points no longer stand for this job.
    QFile::remove(virtualPointsFile());
    LoadGCodeTask(GCodeFileNameWithPath);
    return false;
}
