#pragma once

// Draws the top view of a G-code job into a picture, block by block as the reader fills the path
// table: the scale that fits and centres the toolpath's extents, the machine's moves (rapid moves
// in red, feed moves and arcs in the operator's colours, arcs in another plane by their outline
// seen from above), and the grid. The operator's zoom and pan lie over the fitted scale. Knows
// nothing of windows, so every pixel it sets can be checked on an image.

#include "gcode/PathInterpreter.h"
#include "gcode/PenCanvas.h"

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QSize>

#include <array>
#include <memory>
#include <optional>

class TGValue;
class PathTable;

class ToolpathRenderer {
public:
    static inline const QColor RapidColor{255, 0, 0};
    static inline const QColor GridColor{128, 128, 128};
    static inline const QColor BackgroundColor{255, 255, 255};
    // The drawable area is the picture less this on each axis.
    static constexpr int ImageMargin = 8;

    // How far the operator may zoom in or out from the fitted picture.
    static constexpr double MinViewZoom = 0.05;
    static constexpr double MaxViewZoom = 1000;

    // `curPos` holds the extents the scale is computed from and receives the scale; `path` holds
    // the moves of the block just read. Both belong to the reader and outlive the renderer.
    ToolpathRenderer(TGValue &curPos, const PathTable &path);
    ~ToolpathRenderer();
    ToolpathRenderer(const ToolpathRenderer &) = delete;
    ToolpathRenderer &operator=(const ToolpathRenderer &) = delete;

    // The integer nearest to v, an exact half going to the even neighbour.
    static int nearest(double v);

    // Size of the toolpath on axis 0 (X) or 1 (Y); writes "nothing seen" extents back as -1 / 1.
    double CalcSize(int axis);
    // Scale and placement for a picture of the given size; fills the start pixel.
    void setImageLimits(int pImageHeight, int pImageWidth, int &pSourceX, int &pSourceY);
    // Pixel of a G-code coordinate, with the operator's zoom and pan; a coordinate whose pixel
    // overflows counts as 0.
    double CalcX(double px) const;
    double CalcY(double py) const;

    // The operator's view over the fitted picture: zoom by `factor` keeping the picture pixel
    // `about` where it is, shift by `delta` pixels, or back to the fitted picture. Each takes
    // effect at the next drawn pass.
    void zoomView(QPointF about, double factor);
    void panView(QPointF delta);
    void fitView();
    double viewZoom() const { return m_viewZoom; }
    QPointF viewOffset() const { return m_viewOffset; }
    // Left of the X crosshair, top of the Y crosshair, in the picture's panel (2 pixels inset).
    int CalcXCrosshairLeft(double px) const { return nearest(CalcX(px)) + 2; }
    int CalcYCrosshairTop(double py) const { return nearest(CalcY(py)) + 2; }

    // While set, the picture is the job unrolled off the rotary axis' cylinder: the length axis
    // (0 X, 1 Y) along, A turned into millimetres around the cylinder across, arcs as chords.
    struct Unroll {
        int lengthAxis = 0;
        double mmPerDegree = 0;
    };
    void setUnroll(std::optional<Unroll> unroll) { m_unroll = unroll; }
    const std::optional<Unroll> &unroll() const { return m_unroll; }
    // Where `p` (mm, A in degrees) lies in the unrolled picture, in millimetres.
    static std::array<double, 2> unrolled(const Unroll &unroll, const PathInterpreter::Position &p) {
        return {p[static_cast<std::size_t>(unroll.lengthAxis)], p[3] * unroll.mmPerDegree};
    }

    void setColors(const QColor &lineColor, const QColor &arcColor);
    QColor lineColor() const { return m_lineColor; }
    QColor arcColor() const { return m_arcColor; }

    // A fresh picture of the given size; clears it.
    void resetBitmap(QSize size);
    const QImage &Bitmap() const { return m_bitmap; }

    // Draws the moves of entries 0..last-first of the block just read (file lines first..last); a
    // block of a single line is not drawn.
    void DisplayCutImage(int first, int last);
    // The arc of path entry `index` from the previous point to pixel (px, py).
    void NewArc(double px, double py, int index);
    // Grey lines every `spacing` G-code units over the whole picture. A spacing that is not
    // positive, or so fine that the lines would fill the picture, is refused: returns false.
    bool DrawGridLines(double spacing);
    // The virtual table's five points (X, Y in the picture's unit, in TAxesLocation order) over the
    // toolpath: the area's outline, the four triangles' edges to the centre, and each point.
    static inline const QColor MeshColor{0, 110, 255};
    void drawMesh(const std::array<QPointF, 5> &points);
    static inline const QColor TravelColor{200, 120, 0};
    // A thin outline of the machine's travel, from one corner to the opposite one (display units).
    void drawTravel(QPointF low, QPointF high);
    // Ends the drawing of a pass so the picture can be shown.
    void finishDrawing();

    int scrcX = 0;
    int scrcY = 0;

private:
    PenCanvas &canvas();
    void drawBlock(int first, int last);
    // The arc of `move` from the previous point to its end's pixel `end`, in the colour `arc`.
    void drawArc(QPoint end, const PathMove &move, QRgb rapid, QRgb arc);
    // One move of line `line` (from 0), from where the pen stands.
    void drawMove(const PathMove &move, int line, bool drawRapids, QRgb rapid, QRgb feed, QRgb arc);
    // The fitted picture's pixel, before the operator's view.
    double fittedX(double px) const;
    double fittedY(double py) const;
    // CalcX and CalcY as the drawing calls them.
    double pixelX(double px) const;
    double pixelY(double py) const;

    TGValue &m_pos;
    const PathTable &m_path;
    // Where the previous move ended, in millimetres as the path keeps it.
    PathInterpreter::Position m_at{};
    double m_viewZoom = 1;
    QPointF m_viewOffset;
    QImage m_bitmap;
    std::unique_ptr<PenCanvas> m_canvas;
    QColor m_lineColor{128, 0, 0};
    QColor m_arcColor{128, 128, 0};
    std::optional<Unroll> m_unroll;
};
