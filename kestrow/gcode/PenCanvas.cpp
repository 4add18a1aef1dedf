#include "gcode/PenCanvas.h"

#include <QImage>
#include <QPen>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr std::size_t BatchSize = 8192;

// Far-off points are clipped by the painter anyway; keeping them within this range keeps its
// integer arithmetic away from overflow.
constexpr int FarLimit = 1 << 22;

QPoint bounded(QPoint p) {
    return {std::clamp(p.x(), -FarLimit, FarLimit), std::clamp(p.y(), -FarLimit, FarLimit)};
}

} // namespace

PenCanvas::PenCanvas(QImage &image)
    : m_painter(&image)
    , m_color(Qt::black) {
    m_painter.setRenderHint(QPainter::Antialiasing, false);
    m_painter.setPen(QPen(m_color, 0));
    m_painter.setBrush(Qt::NoBrush);
    m_pending.reserve(BatchSize);
}

PenCanvas::~PenCanvas() {
    flush();
}

void PenCanvas::setPenColor(const QColor &color) {
    if (color == m_color)
        return;
    flush();
    m_color = color;
    m_painter.setPen(QPen(m_color, 0));
}

void PenCanvas::MoveTo(QPoint p) {
    m_pos = p;
}

void PenCanvas::LineTo(QPoint p) {
    if (p != m_pos) {
        m_pending.emplace_back(bounded(m_pos), bounded(p));
        if (m_pending.size() >= BatchSize)
            flush();
    }
    m_pos = p;
}

void PenCanvas::AngleArc(QPoint centre, double radius, double startDegrees, double sweepDegrees) {
    const double startRadians = startDegrees * std::numbers::pi / 180.0;
    const double endRadians = (startDegrees + sweepDegrees) * std::numbers::pi / 180.0;
    // Screen rows grow downwards, so counter-clockwise on screen subtracts the sine.
    const QPoint start(static_cast<int>(std::lround(centre.x() + radius * std::cos(startRadians))),
                       static_cast<int>(std::lround(centre.y() - radius * std::sin(startRadians))));
    LineTo(start);
    flush();
    if (radius > 0 && sweepDegrees != 0 && radius < FarLimit) {
        const QRectF box(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
        m_painter.drawArc(box, static_cast<int>(std::lround(startDegrees * 16)),
                          static_cast<int>(std::lround(sweepDegrees * 16)));
    }
    m_pos = QPoint(static_cast<int>(std::lround(centre.x() + radius * std::cos(endRadians))),
                   static_cast<int>(std::lround(centre.y() - radius * std::sin(endRadians))));
}

void PenCanvas::flush() {
    if (m_pending.empty())
        return;
    m_painter.drawLines(m_pending.data(), static_cast<int>(m_pending.size()));
    m_pending.clear();
}
