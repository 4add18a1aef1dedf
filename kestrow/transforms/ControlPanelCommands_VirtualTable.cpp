// The virtual table on the controller object: the mesh and its points file, the set-up of a freshly
// loaded job, the working file the run takes, and the "Virtual" box.

#include "controller/ControlPanelCommands.h"

#include "controller/ControlPanelView.h"
#include "core/CommandStack.h"
#include "core/Dialogs.h"
#include "core/Exceptions.h"
#include "gcode/KVX.h"
#include "gcode/ToolpathHooks.h"
#include "gcode/ToolpathPreview.h"
#include "settings/PreferencesObject.h"
#include "transforms/LineTransforms.h"
#include "transforms/VirtualPointsFile.h"

#include <QFileInfo>
#include <QLoggingCategory>
#include <QScopeGuard>

// Warnings about the virtual table's working and points files go to this category.
Q_LOGGING_CATEGORY(lcVirtual, "kestrow.transforms")

namespace {
// Names this short are no loaded job.
constexpr int ShortestJobName = 4;
} // namespace

// Builds the virtual-table line transformer over the Triangles mesh and the virtualLines buffer.
// Its hooks capture this and read the controller's state on every call, so they follow later
// changes to VirtualZeroOn, the preview and setupComplete.
void TControlPanelCommands::createLineTransforms() {
    LineTransforms::Hooks hooks;
    // Lines are bent only while the table is on, a job is previewed and point collection has
    // completed.
    hooks.virtualTableOn = [this] {
        const ToolpathPreview *view = preview();
        return VirtualZeroOn && view && virtualTable.setupComplete;
    };
    hooks.depthOffsetMm = [this] { return getVirtualDepthOffset(); };
    hooks.lineCount = [this] {
        const ToolpathPreview *view = preview();
        return view ? view->GCodeList().count() : 0;
    };
    m_lineTransforms = std::make_unique<LineTransforms>(Triangles, virtualLines, std::move(hooks));
}

// Wires a load's display passes to both transforms. Each hook runs the virtual-table step and then
// the A-axis step; the first returns at once unless VirtualZeroOn is set, and the second whenever
// AAxisOn is off or VirtualZeroOn is on.
void TControlPanelCommands::addTransformHooks(ToolpathHooks &hooks) {
    hooks.checkVirtual = [this] {
        checkVirtual();
        checkAAxis();
    };
    hooks.writeWorkingFiles = [this](bool completed) {
        writeVirtualWorkingFile(completed);
        writeAAxisWorkingFile(completed);
    };
    hooks.transforms = m_lineTransforms.get();
    hooks.passProgress = [this](int done, int total) { passProgress(done, total); };
    hooks.passEnded = [this] { passEnded(); };
    hooks.keepAnswering = [this] { keepAnsweringDuringLoad(); };
    // Gives the preview the mesh's points as X,Y pairs, or nothing while the table is off, no job
    // is previewed or setup is incomplete.
    hooks.virtualMesh = [this]() -> std::optional<std::array<std::array<double, 2>, 5>> {
        const ToolpathPreview *view = preview();
        if (!VirtualZeroOn || !view || !virtualTable.setupComplete)
            return std::nullopt;
        std::array<std::array<double, 2>, 5> points;
        for (std::size_t i = 0; i < 5; ++i)
            points[i] = {Triangles.VirtualAxes()[i][0], Triangles.VirtualAxes()[i][1]};
        return points;
    };
    hooks.unrolledDiameterMm = [this] { return unrolledDiameterMm(); };
}

QString TControlPanelCommands::virtualPointsFile() const {
    return m_environment.startupFolder + QStringLiteral("vtc.kvx");
}

QString TControlPanelCommands::virtualWorkingFile() const {
    return m_environment.startupFolder + QStringLiteral("vTemp.tap");
}

// Rebuilds the mesh from fiveAxes and returns the offset Update gives, or 0 when the mesh already
// holds those points. If Update throws, the exception is held back until fiveAxes is reset from
// the mesh and the points are written and shown. It is then rethrown, so neither the panel nor the
// file keeps points the mesh rejected.
double TControlPanelCommands::UpdateTriangles() {
    if (Triangles.virtualAxesMatch(fiveAxes))
        return 0;
    double offset = 0;
    std::exception_ptr failure;
    try {
        offset = Triangles.Update(fiveAxes);
    } catch (...) {
        failure = std::current_exception();
    }
    // The points shown and stored are the mesh's, whether or not the new ones made one.
    fiveAxes = Triangles.VirtualAxes();
    setVirtualCoordinates(fiveAxes);
    if (failure)
        std::rethrow_exception(failure);
    return offset;
}

void TControlPanelCommands::showVirtualPoint(TAxesLocation location, const TAxes &point) {
    // The zero flag marks the panel entry that sits at Triangles' zero location.
    virtualPanel.UpdateForm(location, TKVX::ensureGlobal().FormatXyz(point, AxisText::Display),
                            Triangles.getZeroPoint() == location, borderText());
}

void TControlPanelCommands::setVirtualCoordinates(const TVirtualAxes &pAxes) {
    // The points file is written before the panel entries PointFrontLeft..PointCenter are
    // refreshed.
    VirtualPointsFile::write(virtualPointsFile(), pAxes);
    for (int i = PointFrontLeft; i <= PointCenter; ++i)
        showVirtualPoint(static_cast<TAxesLocation>(i), pAxes[static_cast<std::size_t>(i)]);
}

TAxes TControlPanelCommands::getGCode(const QString &pXyz) {
    return VirtualPointsFile::readPoint(pXyz);
}

void TControlPanelCommands::setVirtualAxes(const QString &psXyz, int idx) {
    // Indices outside PointFrontLeft..PointCenter are ignored, so a stray line number can't write
    // past fiveAxes.
    if (idx < PointFrontLeft || idx > PointCenter)
        return;
    fiveAxes[static_cast<std::size_t>(idx)] = getGCode(psXyz);
}

double TControlPanelCommands::getVirtualDepthOffset() const {
    const double offset = Preferences->VirtualCutDepthOffset;
    // VirtualCutDepthOffset is kept in the default unit and returned in mm, e.g. 0.1 in gives
    // 2.54.
    return Preferences->DefaultUnit == UsInches ? offset * 25.4 : offset;
}

QList<TAxes> TControlPanelCommands::LoadVirtualReadings(const QString &pFileName) {
    QList<TAxes> points;
    const QString path = m_environment.startupFolder + pFileName;
    // Each line the file accepts sets fiveAxes[n], and the parsed point is appended to the
    // returned list.
    const VirtualPointsFile::Outcome outcome = VirtualPointsFile::load(path, [&](const QString &line, int n) {
        setVirtualAxes(line, n);
        points << fiveAxes[static_cast<std::size_t>(n)];
    });
    // A missing file, or one deleted for a short first line, returns what was read without
    // touching the mesh.
    if (outcome == VirtualPointsFile::Outcome::Missing ||
        outcome == VirtualPointsFile::Outcome::DeletedShortFirstLine)
        return points;
    if (outcome == VirtualPointsFile::Outcome::DeletedLineWithoutEquals)
        qCWarning(lcVirtual) << "deleted" << path << "at a line without '='";
    // Every other outcome rebuilds the mesh, including the file deleted at a line without '='.
    // UpdateTriangles may throw here.
    UpdateTriangles();
    return points;
}

void TControlPanelCommands::checkVirtual() {
    if (!VirtualZeroOn)
        return;
    // Starts the table over for a fresh load: the set-up state, the counter and the corrected
    // lines are all cleared before collection.
    virtualTable.setupComplete = false;
    virtualTable.fileLoaded = false;
    Preferences->VirtualCounter = 0;
    virtualLines.ClearText();
    if (m_view)
        m_view->showVirtualTab();
    virtualPanel.resetForm(borderText());
    setVirtualAxes();
}

void TControlPanelCommands::setVirtualAxes() {
    // A failed touch-plate test unticks the table instead of collecting points.
    if (TouchPlateTestFailed()) {
        untickVirtualTable();
        return;
    }
    const ToolpathPreview *view = preview();
    ZeroLocation = view ? view->ZeroLocation : NoZero;
    // When the preview gives no zero location, the operator is asked corner by corner. The first
    // Yes sets Origin and ZeroLocation and ends the questions.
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
                Origin = QString::fromLatin1(corner.origin);
                ZeroLocation = corner.location;
                break;
            }
        }
    }
    // No zero location after all five questions means the points can't be placed, so the table is
    // switched off.
    if (ZeroLocation == NoZero) {
        Dialogs::instance().ask(QStringLiteral("Your Zero point is not compatible with this code. No virtual "
                                               "points can be autoconfigured at this time."),
                                QStringLiteral("Virtual"), DialogKind::Warning, DialogButton::Abort);
        untickVirtualTable();
        return;
    }
    const TVirtualZone zone = Preferences->CollectionArea;
    // Only these two collection areas start a collection here; any other returns without moving
    // the machine.
    if (zone != TheMaterial && zone != TheImage)
        return;
    // The collection moves the machine: it runs as a task, nested in the load's when there is one.
    CommandStack->RunCommand([this, zone] { setTheImage(zone); });
}

void TControlPanelCommands::writeVirtualWorkingFile(bool passesCompleted) {
    if (!VirtualZeroOn)
        return;
    ToolpathPreview *view = preview();
    const QString path = virtualWorkingFile();
    // A working file of an earlier load must never stand in for this one.
    TransformedLines::deleteFile(path);
    if (view)
        virtualTable.fileCreated = false;
    // The working file is written only when the passes finished and the buffer holds exactly one
    // line per job line.
    const bool complete =
        view && virtualTable.setupComplete && virtualLines.count() == view->GCodeList().count();
    if (passesCompleted && complete) {
        virtualLines.writeFile(path);
        // An empty buffer is still written, but fileCreated stays false.
        virtualTable.fileCreated = virtualLines.count() > 0;
    } else if (!passesCompleted) {
        qCWarning(lcVirtual) << "no virtual working file: the display passes failed";
    }
    // The announcement runs whether or not a file was written.
    virtualLines.announce();
}

// Handles the Virtual box. Unticking leaves the table. Ticking either reloads the job or, when the
// operator declines, reuses the existing mesh and working file as the run file.
void TControlPanelCommands::VirtualViewClick() {
    recomputeModeFlags();
    if (!VirtualZeroOn) {
        leaveVirtualTable();
        RefreshStatusAndControls();
        return;
    }
    // The guard re-enables Run on every exit from here, including when LoadGCodeTask throws.
    const auto runEnabledAgain = qScopeGuard([this] {
        if (m_view)
            m_view->setRunEnabled(true);
    });
    if (m_view)
        m_view->setRunEnabled(false);
    // A name of ShortestJobName characters or fewer counts as no job, so only the status and
    // controls are refreshed.
    if (GCodeFileName.size() > ShortestJobName) {
        if (m_view)
            m_view->showVirtualTab();
        ToolpathPreview *view = preview();
        const bool workingFileReady =
            view && virtualTable.fileCreated && QFileInfo::exists(virtualWorkingFile());
        const int32_t limit = Preferences->VirtualLimit;
        bool reload = true;
        // Reuse is offered only when a working file exists and the limit allows it. A limit of 0
        // never blocks, a negative limit always does, and a positive one blocks once
        // VirtualCounter reaches it. Example: limit 3 and counter 3 reload without asking.
        if (workingFileReady && !(limit != 0 && (limit <= 0 || Preferences->VirtualCounter >= limit))) {
            reload = Dialogs::instance().ask(QStringLiteral("Do you want to reload the file?"),
                                             QStringLiteral("Virtual"), DialogKind::Confirmation,
                                             DialogButton::Yes | DialogButton::No) == DialogButton::Yes;
        }
        if (reload) {
            LoadGCodeTask(GCodeFileNameWithPath);
        } else {
            // The mesh and its working file still belong to the loaded job: they run as they are.
            fiveAxes = Triangles.VirtualAxes();
            for (int i = PointFrontLeft; i <= PointCenter; ++i)
                showVirtualPoint(static_cast<TAxesLocation>(i), fiveAxes[static_cast<std::size_t>(i)]);
            // Marking setup complete lets the line hooks and the mesh hook treat the reused mesh
            // as ready.
            virtualTable.setupComplete = true;
            setRunFile(virtualWorkingFile());
        }
    }
    RefreshStatusAndControls();
}

void TControlPanelCommands::leaveVirtualTable() {
    // Clears the panel and returns the view to the G-code tab.
    virtualPanel.resetForm(borderText());
    if (m_view)
        m_view->showGCodeTab();
    // What runs is what the operator now sees: the job itself, not its corrected copy.
    if (!RunFileWithPath.isEmpty() && RunFileWithPath == virtualWorkingFile())
        setRunFile(GCodeFileNameWithPath);
}

// Clears the virtual view and recomputes the mode flags before leaving the table, so the run file
// falls back to the job.
void TControlPanelCommands::untickVirtualTable() {
    if (m_view)
        m_view->clearVirtualView();
    recomputeModeFlags();
    leaveVirtualTable();
}
