#pragma once

// The work behind the toolpath preview window, without the window: loading a file, the three
// reading passes of a load, drawing each pass block by block, the material size and zero corner
// from the header, the grid and the crosshair positions. Every redraw reads the file again; the
// passes are fast instead of keeping a second, derived copy of the job.

#include "gcode/GCodeLines.h"
#include "gcode/GCodeReader.h"
#include "gcode/ToolpathHooks.h"
#include "gcode/ToolpathRenderer.h"

#include "core/GlobalObjects.h"

#include <QSize>
#include <QString>

#include <array>
#include <optional>
#include <vector>

class TKVX;

// One straight move of the machine's path as the controller cuts it: the 1-based file line, whether
// it is a rapid move, and where it ends in the picture's unit (A in degrees).
struct PathSegment {
    int line = 0;
    bool rapid = false;
    std::array<double, 4> end{};
};

class ToolpathPreview {
public:
    explicit ToolpathPreview(TKVX &kvx);
    ~ToolpathPreview();
    ToolpathPreview(const ToolpathPreview &) = delete;
    ToolpathPreview &operator=(const ToolpathPreview &) = delete;

    void setHooks(ToolpathHooks hooks);
    // Size of the picture (Image1); takes effect at the next drawn pass.
    void setPictureSize(QSize size) { m_pictureSize = size; }
    QSize pictureSize() const { return m_pictureSize; }

    // Loads and shows a file: header pass, two drawn passes around checkVirtual, then the working
    // files. Errors of the header pass come straight out; errors of the drawn passes come out after
    // the working files were written.
    void DisplayController(const QString &pFile);
    void DisplayController1(const QString &pFile);
    void DisplayController2();
    void ResetForNewFile();
    // One display pass: reads every block and, once the header pass is done, draws it.
    void FastDisplay();
    // A pass is being read or drawn (its owner answers events meanwhile): the picture is unfinished.
    bool passUnderWay() const { return m_inPass; }
    // Material size and zero corner after the header pass.
    void setMaxValues();
    // Grid on: grey lines over the picture (false when the spacing is refused). Grid off: redraws.
    bool DrawGridLines(bool useGridLines);
    // The crosshairs back on the G-code origin.
    void setXcrosshair();
    void setYcrosshair();

    // The path the drawing follows, read by one more pass over the loaded file, with arcs cut into
    // the controller's chords: set beside the controller's compiled path, the two must agree. The
    // transforms are not fed by this pass.
    std::vector<PathSegment> pathSegments();

    const GCodeLines &GCodeList() const { return m_lines; }
    // The A-axis view reads the same lines; they are never changed apart.
    const GCodeLines &GCodeAAxis() const { return m_lines; }
    GCodeReader &reader() { return m_reader; }
    const GCodeReader &reader() const { return m_reader; }
    TGValue &CurPos() { return m_reader.CurPos; }
    // The file's own travel extents from the header pass (file units, 500 / -500 where unseen),
    // kept apart from the picture's, which are the unrolled ones while the picture is unrolled.
    struct FileTravel {
        std::array<double, 3> min{TGValue::NoExtentMin, TGValue::NoExtentMin, TGValue::NoExtentMin};
        std::array<double, 3> max{TGValue::NoExtentMax, TGValue::NoExtentMax, TGValue::NoExtentMax};
    };
    const FileTravel &fileTravel() const { return m_fileTravel; }
    // Where every move of the loaded job goes (rapids too, arcs by their chords), in millimetres of
    // the job's own coordinates: the box the machine must have room for. None until a pass
    // completed, or for a job without a move.
    struct PathExtents {
        std::array<double, 3> min{};
        std::array<double, 3> max{};
    };
    const std::optional<PathExtents> &pathExtentsMm() const { return m_pathExtents; }
    ToolpathRenderer &renderer() { return m_renderer; }
    const ToolpathRenderer &renderer() const { return m_renderer; }
    const QImage &Bitmap() const { return m_renderer.Bitmap(); }

    bool ScanSetupComplete() const { return m_reader.ScanSetupComplete; }
    void setZoomPercent(int percent) { m_reader.CurPos.ZoomPercent = percent; }

    // The header's material size "X=a Y=b", or "NA" while unknown.
    QString materialSizeText() const { return m_materialSize; }
    TZeroLocation ZeroLocation = NoZero;
    int scrcX = 0;
    int scrcY = 0;
    double sizeX = 0;
    double sizeY = 0;
    bool FileIsViewable = false;
    // Crosshair placement in the picture's panel; -1 until the first drawn pass.
    int xCrosshairLeft = -1;
    int yCrosshairTop = -1;

private:
    // After the header pass: the picture unrolled off the cylinder while the A axis is on.
    void applyUnroll();
    void useUnrolledTravel();
    FileTravel m_fileTravel;
    std::optional<PathExtents> m_pathExtents;
    // The unrolled picture's extents (along min, max, across min, max; file units) while unrolled.
    std::optional<std::array<double, 4>> m_unrolledTravel;
    ToolpathPreferences preferences() const;
    double gridSpacing() const;

    TKVX &m_kvx;
    GCodeLines m_lines;
    GCodeReader m_reader;
    ToolpathRenderer m_renderer;
    ToolpathHooks m_hooks;
    QSize m_pictureSize{468, 388};
    // A pass is under way; a redraw asked for meanwhile (the owner answered events during the
    // pass: a resize, a zoom) is drawn once the pass is done.
    bool m_inPass = false;
    bool m_redrawWanted = false;
    void drawPass();
    QString m_materialSize = QStringLiteral("NA");
};
