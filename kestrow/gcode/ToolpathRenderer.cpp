#include "gcode/ToolpathRenderer.h"

#include "gcode/GCodeLog.h"
#include "gcode/GValue.h"
#include "gcode/PathTable.h"
#include "gcode/PrefixedError.h"
#include "gcode/Utils.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace {

// More grid lines than this on one axis cannot be told apart on any screen; the stepping would
// only spin.
constexpr double MaxGridLines = 100000;

// Beyond this a pixel no longer fits the integers the drawing uses.
constexpr double PixelLimit = 2147483647.0;

// ToolpathRenderer::nearest without the library's rounding call: adding and taking away 1.5 * 2^52
// rounds a double below 2^51 to an integer in the default rounding mode, an exact half to the even
// neighbour, as nearbyint does.
[[gnu::always_inline]] inline int nearestPixel(double v) {
    if (std::fabs(v) < 1e9) {
        constexpr double Shift = 0x1.8p52;
        return static_cast<int>((v + Shift) - Shift);
    }
    return ToolpathRenderer::nearest(v);
}

QPoint pixel(double x, double y) {
    return {nearestPixel(x), nearestPixel(y)};
}

} // namespace

ToolpathRenderer::ToolpathRenderer(TGValue &curPos, const PathTable &path)
    : m_pos(curPos)
    , m_path(path)
    , m_bitmap(1, 1, QImage::Format_RGB32) {
    m_bitmap.fill(BackgroundColor);
}

ToolpathRenderer::~ToolpathRenderer() = default;

int ToolpathRenderer::nearest(double v) {
    if (!std::isfinite(v))
        return 0;
    v = std::clamp(v, -PixelLimit, PixelLimit);
    // nearbyint in the default rounding mode sends an exact half to the even neighbour.
    return static_cast<int>(std::nearbyint(v));
}

double ToolpathRenderer::CalcSize(int axis) {
    const auto a = static_cast<std::size_t>(axis);
    m_pos.zeroOffset[a] = 0;
    if (m_pos.MinTravel[a] > 499)
        m_pos.MinTravel[a] = -1;
    if (m_pos.MaxTravel[a] < -499)
        m_pos.MaxTravel[a] = 1;
    const double mn = m_pos.MinTravel[a];
    const double mx = m_pos.MaxTravel[a];

    // The picture always includes 0; a range wholly below zero is shifted up by its minimum.
    const auto span = [&](double low, double high) {
        if (low > 0)
            return high;
        if (high < 0) {
            m_pos.zeroOffset[a] = low;
            return std::fabs(low);
        }
        return high - low;
    };

    double result = 1;
    if (mn != 999 && mx != -999 && mn != mx) {
        result = span(mn, mx);
    } else if (axis == 0 && m_pos.MinTravel[2] > -999 && m_pos.MinTravel[2] < 999) {
        // A rotary job cut along Y keeps one X throughout: give it the width of its depth range.
        const double centre = mn == mx ? mn : 0;
        const double half = std::max(m_pos.MaxTravel[2], std::fabs(m_pos.MinTravel[2]));
        result = span(centre - half, centre + half);
    }
    return result == 0 ? 1 : result;
}

void ToolpathRenderer::setImageLimits(int pImageHeight, int pImageWidth, int &pSourceX, int &pSourceY) {
    m_pos.imageHeight = pImageHeight - ImageMargin;
    m_pos.imageWidth = pImageWidth - ImageMargin;
    const double sx = CalcSize(0);
    const double sy = CalcSize(1);
    const double minX = m_pos.MinTravel[0], maxX = m_pos.MaxTravel[0];
    const double minY = m_pos.MinTravel[1], maxY = m_pos.MaxTravel[1];

    const double zx = (minX != 0 || maxX != 0) && sx != 0 ? (m_pos.imageWidth - 4) / sx : 0;
    const double zy = (minY != 0 || maxY != 0) && sy != 0 ? (m_pos.imageHeight - 4) / sy : 0;
    const double z = std::min(zx, zy) * 0.01 * m_pos.ZoomPercent;
    m_pos.MaxZoomX = m_pos.MaxZoomY = z;

    m_pos.axOffset = minX < 0 ? std::fabs(minX) : 0;
    m_pos.ayOffset = minY < 0 ? std::fabs(minY) : 0;

    if (minX < 0 && 0 < maxX)
        pSourceX = nearest(m_pos.axOffset * z);
    else
        pSourceX = std::abs(nearest((minX + m_pos.axOffset) * z));
    if (minY < 0 && 0 < maxY)
        pSourceY = m_pos.imageHeight - nearest(m_pos.ayOffset * z);
    else
        pSourceY = m_pos.imageHeight - std::abs(nearest((minY + m_pos.ayOffset) * z));

    const auto half = [](double low, double high) {
        if (low >= 0)
            return high / 2;
        if (high <= 0)
            return std::fabs(low) / 2;
        return (high - low) / 2;
    };
    m_pos.moreX = 0;
    m_pos.moreX = fittedX(half(minX, maxX)) - fittedX(0);
    m_pos.lessY = 0;
    m_pos.lessY = fittedY(half(minY, maxY)) - fittedY(0);
}

[[gnu::always_inline]] inline double ToolpathRenderer::fittedX(double px) const {
    return m_pos.imageWidth / 2.0 + (px + m_pos.axOffset) * m_pos.MaxZoomX - m_pos.moreX;
}

[[gnu::always_inline]] inline double ToolpathRenderer::fittedY(double py) const {
    return m_pos.imageHeight / 2.0 - (py + m_pos.ayOffset) * m_pos.MaxZoomY - m_pos.lessY;
}

// CalcX and CalcY inside this file, where the drawing calls them for every point.
[[gnu::always_inline]] inline double ToolpathRenderer::pixelX(double px) const {
    const auto at = [this](double x) { return fittedX(x) * m_viewZoom + m_viewOffset.x(); };
    const double v = at(px);
    return std::fabs(v) <= PixelLimit ? v : at(0); // false for an infinity or a NaN as well
}

[[gnu::always_inline]] inline double ToolpathRenderer::pixelY(double py) const {
    const auto at = [this](double y) { return fittedY(y) * m_viewZoom + m_viewOffset.y(); };
    const double v = at(py);
    return std::fabs(v) <= PixelLimit ? v : at(0);
}

double ToolpathRenderer::CalcX(double px) const {
    return pixelX(px);
}

double ToolpathRenderer::CalcY(double py) const {
    return pixelY(py);
}

void ToolpathRenderer::zoomView(QPointF about, double factor) {
    if (!std::isfinite(factor) || factor <= 0)
        return;
    const double zoom = std::clamp(m_viewZoom * factor, MinViewZoom, MaxViewZoom);
    // The G-code point under `about` stays under it.
    m_viewOffset = about - (about - m_viewOffset) * (zoom / m_viewZoom);
    m_viewZoom = zoom;
}

void ToolpathRenderer::panView(QPointF delta) {
    m_viewOffset += delta;
}

void ToolpathRenderer::fitView() {
    m_viewZoom = 1;
    m_viewOffset = {};
}

void ToolpathRenderer::setColors(const QColor &lineColor, const QColor &arcColor) {
    m_lineColor = lineColor;
    m_arcColor = arcColor;
}

void ToolpathRenderer::resetBitmap(QSize size) {
    m_canvas.reset();
    m_bitmap = QImage(std::max(size.width(), 1), std::max(size.height(), 1), QImage::Format_RGB32);
    m_bitmap.fill(BackgroundColor);
}

PenCanvas &ToolpathRenderer::canvas() {
    if (!m_canvas)
        m_canvas = std::make_unique<PenCanvas>(m_bitmap);
    return *m_canvas;
}

void ToolpathRenderer::drawMesh(const std::array<QPointF, 5> &points) {
    if (m_bitmap.isNull())
        return;
    finishDrawing();
    QPainter painter(&m_bitmap);
    painter.setRenderHint(QPainter::Antialiasing);
    std::array<QPointF, 5> at;
    for (std::size_t i = 0; i < 5; ++i)
        at[i] = QPointF(CalcX(points[i].x()), CalcY(points[i].y()));
    painter.setPen(QPen(MeshColor, 1, Qt::DashLine));
    for (std::size_t i = 0; i < 4; ++i) {
        painter.drawLine(at[i], at[(i + 1) % 4]);
        painter.drawLine(at[i], at[4]);
    }
    painter.setPen(QPen(MeshColor, 1));
    painter.setBrush(MeshColor);
    for (const QPointF &p : at)
        painter.drawEllipse(p, 3, 3);
}

void ToolpathRenderer::drawTravel(QPointF low, QPointF high) {
    if (m_bitmap.isNull())
        return;
    finishDrawing();
    QPainter painter(&m_bitmap);
    painter.setPen(QPen(TravelColor, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(
        QRectF(QPointF(CalcX(low.x()), CalcY(high.y())), QPointF(CalcX(high.x()), CalcY(low.y()))));
}

void ToolpathRenderer::finishDrawing() {
    m_canvas.reset();
}

void ToolpathRenderer::DisplayCutImage(int first, int last) {
    if (last <= first)
        return;
    try {
        drawBlock(first, last);
    } catch (...) {
        PrefixedError::rethrow(QStringLiteral("Error in DisplayCutImage. "));
    }
}

void ToolpathRenderer::drawBlock(int first, int last) {
    PenCanvas &pen = canvas();
    const QRgb rapid = RapidColor.rgb();
    const QRgb feed = m_lineColor.rgb();
    const QRgb arc = m_arcColor.rgb();
    if (first == 0) {
        setImageLimits(m_bitmap.height(), m_bitmap.width(), scrcX, scrcY);
        // The machine starts at the program's origin.
        m_at = {};
        m_pos.x1 = m_pos.y1 = 0;
        m_pos.xImage = CalcX(0);
        m_pos.yImage = CalcY(0);
        pen.setPenRgb(rapid);
        pen.MoveTo(pixel(m_pos.xImage, m_pos.yImage));
    }
    // Z and the start line are those after the whole block was read: either every rapid move after
    // the start line of the block is drawn, or none.
    const bool drawRapids = m_pos.Z != 0;
    const int count = last - first;
    for (int i = 0; i <= count; ++i)
        m_path.forEachMove(
            i, [&](const PathMove &move) { drawMove(move, first + i, drawRapids, rapid, feed, arc); });
}

void ToolpathRenderer::drawMove(const PathMove &move, int line, bool drawRapids, QRgb rapid, QRgb feed,
                                QRgb arc) {
    PenCanvas &pen = canvas();
    const double unit = m_path.displayUnitMm;
    if (move.kind == PathMove::Kind::Dwell)
        return;
    double x = move.end[0] / unit;
    double y = move.end[1] / unit;
    if (m_unroll) [[unlikely]] {
        const std::array<double, 2> flat = unrolled(*m_unroll, move.end);
        x = flat[0] / unit;
        y = flat[1] / unit;
    }
    const double px = pixelX(x);
    const double py = pixelY(y);
    const QPoint p = pixel(px, py);
    switch (move.kind) {
    case PathMove::Kind::Rapid:
        pen.setPenRgb(rapid);
        if (drawRapids && m_pos.startline < line)
            pen.LineTo(p);
        else
            pen.MoveTo(p);
        break;
    case PathMove::Kind::Feed:
        pen.setPenRgb(feed);
        pen.LineTo(p);
        if (move.hole) {
            // A drilled hole is a point from above: a small cross shows where it goes.
            constexpr int Arm = 3;
            pen.MoveTo(p - QPoint(Arm, 0));
            pen.LineTo(p + QPoint(Arm, 0));
            pen.MoveTo(p - QPoint(0, Arm));
            pen.LineTo(p + QPoint(0, Arm));
            pen.MoveTo(p);
        }
        break;
    default:
        if (m_unroll) {
            // An arc around the cylinder has no plane in the unrolled picture: its chord.
            pen.setPenRgb(arc);
            pen.LineTo(p);
            break;
        }
        drawArc(p, move, rapid, arc);
        pen.setPenRgb(rapid);
        pen.MoveTo(p);
        break;
    }
    m_at = move.end;
    m_pos.x1 = x;
    m_pos.y1 = y;
    m_pos.xImage = px;
    m_pos.yImage = py;
}

void ToolpathRenderer::NewArc(double px, double py, int index) {
    const PathMove &move = m_path.moves[static_cast<std::size_t>(index)];
    drawArc(pixel(px, py), move, RapidColor.rgb(), m_arcColor.rgb());
}

void ToolpathRenderer::drawArc(QPoint end, const PathMove &move, QRgb rapid, QRgb arc) {
    try {
        const double unit = m_path.displayUnitMm;
        PenCanvas &pen = canvas();
        pen.setPenRgb(rapid);
        pen.MoveTo(pixel(m_pos.xImage, m_pos.yImage));
        pen.setPenRgb(arc);
        if (move.plane == 17) {
            // Most arcs of a job: drawn from the directions of their ends, one arc tangent each at
            // most.
            const double su = m_at[0] - move.centreU, sv = m_at[1] - move.centreV;
            const double eu = move.end[0] - move.centreU, ev = move.end[1] - move.centreV;
            const double centreX = pixelX(move.centreU / unit);
            const double centreY = pixelY(move.centreV / unit);
            const double r = nearestPixel(TUtils::Distance2d(centreX, centreY, m_pos.xImage, m_pos.yImage));
            // Directions count counter-clockwise in G-code coordinates, as on the screen with Y up.
            pen.TurnBetween(pixel(centreX, centreY), r, su, sv, eu, ev, move.clockwise,
                            &PathInterpreter::sweepOf);
        } else {
            const PathArc shape = PathInterpreter::arcOf(m_at, move);
            // An arc standing in the XZ or YZ plane shows from above as a curve no circle primitive
            // draws: pieces no farther than a quarter pixel from it.
            const double radiusPixels = std::max(shape.r0, shape.r1) / unit * m_pos.MaxZoomX * m_viewZoom;
            const int pieces = PenCanvas::chordsFor(radiusPixels, shape.sweep);
            const auto U = static_cast<std::size_t>(shape.u), V = static_cast<std::size_t>(shape.v),
                       N = static_cast<std::size_t>(shape.n);
            for (int k = 1; k < pieces; ++k) {
                const double f = double(k) / pieces;
                const double angle = shape.a0 + shape.sweep * f;
                const double radius = shape.r0 + (shape.r1 - shape.r0) * f;
                PathInterpreter::Position p = m_at;
                p[U] = shape.cu + radius * std::cos(angle);
                p[V] = shape.cv + radius * std::sin(angle);
                p[N] = m_at[N] + (move.end[N] - m_at[N]) * f;
                pen.LineTo(pixel(pixelX(p[0] / unit), pixelY(p[1] / unit)));
            }
            pen.LineTo(end);
        }
        pen.MoveTo(end);
    } catch (...) {
        PrefixedError::rethrow(QStringLiteral("Error in ProcessFile. "));
    }
}

bool ToolpathRenderer::DrawGridLines(double spacing) {
    if (!std::isfinite(spacing) || spacing <= 0) {
        qCWarning(lcGCode) << "grid not drawn: the grid line spacing" << spacing << "is not positive";
        return false;
    }
    const double startX = nearest(std::min(m_pos.MinTravel[0], 0.0));
    const double endX = std::ceil(std::max(m_pos.MaxTravel[0], 0.0));
    const double startY = nearest(std::min(m_pos.MinTravel[1], 0.0));
    const double endY = std::ceil(std::max(m_pos.MaxTravel[1], 0.0));
    if ((endX - startX) / spacing > MaxGridLines || (endY - startY) / spacing > MaxGridLines) {
        qCWarning(lcGCode) << "grid not drawn: a spacing of" << spacing << "would need more than"
                           << MaxGridLines << "lines on an axis";
        return false;
    }
    PenCanvas &pen = canvas();
    pen.setPenColor(GridColor);
    const int width = m_bitmap.width();
    const int height = m_bitmap.height();
    // The first line is always drawn; the position is counted, not summed, so it does not drift.
    for (long k = 0;; ++k) {
        const double x = startX + static_cast<double>(k) * spacing;
        if (k > 0 && !(endX >= x))
            break;
        const int column = nearest(CalcX(x));
        pen.MoveTo({column, 0});
        pen.LineTo({column, height});
    }
    for (long k = 0;; ++k) {
        const double y = startY + static_cast<double>(k) * spacing;
        if (k > 0 && !(endY >= y))
            break;
        const int row = nearest(CalcY(y));
        pen.MoveTo({0, row});
        pen.LineTo({width, row});
    }
    finishDrawing();
    return true;
}
