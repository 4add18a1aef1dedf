#pragma once

// The virtual table: the five probed points and their mesh, the collection that probes them, the
// job corrected over the mesh into "vTemp.tap", and the "Virtual" box that switches it.

#include "core/GlobalObjects.h"
#include "machine/VirtualCollectionPanel.h"
#include "settings/PreferencesTypes.h"
#include "transforms/TransformedLines.h"
#include "transforms/Triangles.h"
#include "transforms/VirtualTableProgress.h"

#include <QList>
#include <QString>

#include <array>
#include <memory>

class ControlPanelContext;
class FourthAxisLines;
class LineTransforms;
struct ToolpathHooks;

class VirtualTableSetup {
public:
    explicit VirtualTableSetup(ControlPanelContext &panel);
    ~VirtualTableSetup();

    std::array<TAxes, 5> fiveAxes{};
    int32_t ZeroLocation = 255;
    // The "Virtual GCode Viewer"'s lines, from which "vTemp.tap" is written.
    TransformedLines virtualLines;
    // What the "Auto Virtual Table" window shows.
    VirtualCollectionPanel virtualPanel;
    // How far the virtual table has come for the job on display.
    VirtualTableProgress virtualTable;

    // Wires the load's virtual set-up, the working file and the line rewrite into a preview's hooks.
    void addTransformHooks(ToolpathHooks &hooks);
    // The A axis's lines join the rewrite of each line the preview draws.
    void setFourthAxis(FourthAxisLines *lines);
    // Startup folder + "vtc.kvx" / "vTemp.tap".
    QString virtualPointsFile() const;
    QString virtualWorkingFile() const;
    double UpdateTriangles();
    void setVirtualCoordinates(const TVirtualAxes &pAxes);
    void setVirtualAxes(const QString &psXyz, int idx);
    static TAxes getGCode(const QString &pXyz);
    double getVirtualDepthOffset() const;
    // The virtual set-up of a freshly loaded file, between the two drawn passes.
    void checkVirtual();
    void setVirtualAxes();
    // Reads a points file of the startup folder into fiveAxes and rebuilds the mesh; the points
    // read, in millimetres (the preferences dialog lists them).
    QList<TAxes> LoadVirtualReadings(const QString &pFileName = QStringLiteral("vtc.kvx"));
    // After the drawn passes of a load: "vTemp.tap" from the virtual lines, when the passes
    // completed and the virtual view holds every line of the file.
    void writeVirtualWorkingFile(bool passesCompleted);
    // The "Virtual" box was clicked by the operator (not by the program).
    void VirtualViewClick();
    // The box was unticked: the collection window cleared, the operator's file runs again.
    void leaveVirtualTable();
    // The program unticks the box (a new zero, a cancelled or failed collection): the same as the
    // operator's untick, so that what runs follows the box.
    void untickVirtualTable();

    // -- the collection of the points --
    void setTheImage(TVirtualZone zone);
    bool setPoint(TAxesLocation location, TAxes &reference, double x, double y, bool centre);
    TAxes getVirtualAxes(const TAxes &target, TAxesLocation location, bool centre);
    static bool xyMatches(const TAxes &a, const TAxes &b);
    double getBorderSize() const;
    void updateBorders();
    QString borderText() const;
    // The collection window's "Start" and the "Run Virtual Setup" command.
    void VirtualStartClick();
    void RunVirtualSetupExecute();
    // A click on the collection window's picture: the status line's next turn.
    void VirtualImageClick();
    // Before a virtual run: a job that reaches beyond the probed area by more than the border is
    // told, and the operator may probe again; false when the run must not go on as it is.
    bool virtualAreaCoversJob();

private:
    // Shows the five points in the collection window, the zero point marked.
    void showVirtualPoint(TAxesLocation location, const TAxes &point);
    void createLineTransforms();
    ControlPanelContext &panel;
    std::unique_ptr<LineTransforms> m_lineTransforms;
    // The border the last collection kept inside the job on X and on Y (millimetres).
    std::array<double, 2> m_collectionBorder{};
};
