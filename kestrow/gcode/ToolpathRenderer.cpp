#include "gcode/ToolpathRenderer.h"

#include "gcode/GCodeLog.h"
#include "gcode/GValue.h"
#include "gcode/LineTable.h"
#include "gcode/PrefixedError.h"
#include "gcode/Utils.h"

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

QPoint pixel(double x, double y) {
    return {ToolpathRenderer::nearest(x), ToolpathRenderer::nearest(y)};
}

} // namespace

ToolpathRenderer::ToolpathRenderer(TGValue &curPos, const LineTable &table)
    : m_pos(curPos)
    , m_table(table)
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
    m_pos.moreX = CalcX(half(minX, maxX)) - CalcX(0);
    m_pos.lessY = 0;
    m_pos.lessY = CalcY(half(minY, maxY)) - CalcY(0);
}

double ToolpathRenderer::CalcX(double px) const {
    const auto at = [this](double x) {
        return m_pos.imageWidth / 2.0 + (x + m_pos.axOffset) * m_pos.MaxZoomX - m_pos.moreX;
    };
    const double v = at(px);
    return std::isfinite(v) && std::fabs(v) <= PixelLimit ? v : at(0);
}

double ToolpathRenderer::CalcY(double py) const {
    const auto at = [this](double y) {
        return m_pos.imageHeight / 2.0 - (y + m_pos.ayOffset) * m_pos.MaxZoomY - m_pos.lessY;
    };
    const double v = at(py);
    return std::isfinite(v) && std::fabs(v) <= PixelLimit ? v : at(0);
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
    if (first == 0) {
        setImageLimits(m_bitmap.height(), m_bitmap.width(), scrcX, scrcY);
        pen.setPenColor(RapidColor);
        pen.MoveTo({scrcX, scrcY});
        m_pos.x1 = m_table.aX[0];
        m_pos.y1 = m_table.aY[0];
        m_pos.xImage = CalcX(m_pos.x1);
        m_pos.yImage = CalcY(m_pos.y1);
    }
    // Z and the start line are those after the whole block was read: either every rapid move after
    // the start line of the block is drawn, or none.
    const bool drawRapids = m_pos.Z != 0;
    const int count = last - first;
    for (int i = 0; i <= count; ++i) {
        const auto e = static_cast<std::size_t>(i);
        const int g = m_table.aG[e];
        if (g < 0 || g > 3)
            continue;
        const double px = CalcX(m_table.aX[e]);
        const double py = CalcY(m_table.aY[e]);
        const QPoint p = pixel(px, py);
        switch (g) {
        case 0:
            pen.setPenColor(RapidColor);
            if (drawRapids && m_pos.startline < first + i)
                pen.LineTo(p);
            else
                pen.MoveTo(p);
            break;
        case 1:
            pen.setPenColor(m_lineColor);
            pen.LineTo(p);
            break;
        default:
            NewArc(g, px, py, i);
            pen.setPenColor(RapidColor);
            pen.MoveTo(p);
            break;
        }
        m_pos.x1 = m_table.aX[e];
        m_pos.y1 = m_table.aY[e];
        m_pos.xImage = px;
        m_pos.yImage = py;
    }
}

void ToolpathRenderer::NewArc(int g, double px, double py, int index) {
    try {
        const auto e = static_cast<std::size_t>(index);
        // I and J are offsets from the arc's start, the previous drawn point.
        const double cx = m_pos.x1 + m_table.aI[e];
        const double cy = m_pos.y1 + m_table.aJ[e];
        const double centreX = CalcX(cx);
        const double centreY = CalcY(cy);
        const QPoint centre = pixel(centreX, centreY);
        const double r = nearest(TUtils::Distance2d(centreX, centreY, px, py));
        constexpr double toDegrees = 180.0 / std::numbers::pi;
        const double s = TUtils::CANON_ANGLE(cx, cy, m_pos.x1, m_pos.y1) * toDegrees;
        const double end = TUtils::CANON_ANGLE(cx, cy, m_table.aX[e], m_table.aY[e]) * toDegrees;

        PenCanvas &pen = canvas();
        pen.setPenColor(RapidColor);
        pen.MoveTo(pixel(m_pos.xImage, m_pos.yImage));
        pen.setPenColor(m_arcColor);
        if (g == 2) {
            if (end < s) {
                pen.AngleArc(centre, r, s, -(s - end));
            } else if (s < end) {
                // Clockwise through 0 degrees: down to 0, then on from 360 to the end.
                pen.AngleArc(centre, r, s, -s);
                pen.AngleArc(centre, r, 0, -(360 - end));
            }
        } else {
            if (s < end) {
                pen.AngleArc(centre, r, s, end - s);
            } else if (end < s) {
                pen.AngleArc(centre, r, s, 360 - s);
                pen.AngleArc(centre, r, 0, end);
            }
        }
        pen.MoveTo(pixel(px, py));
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
