#pragma once

// Draws the top view of a G-code job into a picture, block by block as the reader fills the line
// table: the scale that fits and centres the toolpath's extents, rapid moves in red, feed moves and
// arcs in the operator's colours, and the grid. Knows nothing of windows, so every pixel it sets
// can be checked on an image.

#include "gcode/PenCanvas.h"

#include <QColor>
#include <QImage>
#include <QSize>

#include <memory>

class TGValue;
class LineTable;

class ToolpathRenderer {
public:
    static inline const QColor RapidColor{255, 0, 0};
    static inline const QColor GridColor{128, 128, 128};
    static inline const QColor BackgroundColor{255, 255, 255};
    // The drawable area is the picture less this on each axis.
    static constexpr int ImageMargin = 8;

    // `curPos` holds the extents the scale is computed from and receives the scale; `table` is the
    // block just read. Both belong to the reader and outlive the renderer.
    ToolpathRenderer(TGValue &curPos, const LineTable &table);
    ~ToolpathRenderer();
    ToolpathRenderer(const ToolpathRenderer &) = delete;
    ToolpathRenderer &operator=(const ToolpathRenderer &) = delete;

    // The integer nearest to v, an exact half going to the even neighbour.
    static int nearest(double v);

    // Size of the toolpath on axis 0 (X) or 1 (Y); writes "nothing seen" extents back as -1 / 1.
    double CalcSize(int axis);
    // Scale and placement for a picture of the given size; fills the start pixel.
    void setImageLimits(int pImageHeight, int pImageWidth, int &pSourceX, int &pSourceY);
    // Pixel of a G-code coordinate; a coordinate whose pixel overflows counts as 0.
    double CalcX(double px) const;
    double CalcY(double py) const;
    // Left of the X crosshair, top of the Y crosshair, in the picture's panel (2 pixels inset).
    int CalcXCrosshairLeft(double px) const { return nearest(CalcX(px)) + 2; }
    int CalcYCrosshairTop(double py) const { return nearest(CalcY(py)) + 2; }

    void setColors(const QColor &lineColor, const QColor &arcColor);
    QColor lineColor() const { return m_lineColor; }
    QColor arcColor() const { return m_arcColor; }

    // A fresh picture of the given size; clears it.
    void resetBitmap(QSize size);
    const QImage &Bitmap() const { return m_bitmap; }

    // Draws table entries 0..last-first of the block just read (file lines first..last); a block
    // of a single line is not drawn.
    void DisplayCutImage(int first, int last);
    // An arc (g 2 or 3) from the previous point to pixel (px, py) for table entry `index`.
    void NewArc(int g, double px, double py, int index);
    // Grey lines every `spacing` G-code units over the whole picture. A spacing that is not
    // positive, or so fine that the lines would fill the picture, is refused: returns false.
    bool DrawGridLines(double spacing);
    // Ends the drawing of a pass so the picture can be shown.
    void finishDrawing();

    int scrcX = 0;
    int scrcY = 0;

private:
    PenCanvas &canvas();
    void drawBlock(int first, int last);

    TGValue &m_pos;
    const LineTable &m_table;
    QImage m_bitmap;
    std::unique_ptr<PenCanvas> m_canvas;
    QColor m_lineColor{128, 0, 0};
    QColor m_arcColor{128, 128, 0};
};
