/*
 * Keeps the state of the point collection display: five point slots, a border text and a status
 * line. Every setter emits changed() so a view can redraw from the getters.
 */
#include "machine/VirtualCollectionPanel.h"

void VirtualCollectionPanel::resetForm(const QString &borderText) {
    m_borderText = borderText;
    m_status = Status::Hidden;
    // All five points go back to an empty text with zeroPoint and ready false.
    m_points = {};
    Q_EMIT changed();
}

void VirtualCollectionPanel::UpdateForm(TAxesLocation location, const QString &text, bool zeroPoint,
                                        const QString &borderText) {
    // The border text is stored even when the location is out of range and nothing else changes;
    // in that case no changed() is emitted.
    m_borderText = borderText;
    if (location < PointFrontLeft || location > PointCenter)
        return;
    Point &p = m_points[static_cast<std::size_t>(location)];
    // For example, text "2.5" for the zero point is stored as "*2.5".
    p.text = zeroPoint ? QStringLiteral("*") + text : text;
    p.zeroPoint = zeroPoint;
    p.ready = true;
    Q_EMIT changed();
}

void VirtualCollectionPanel::updateBorders(const QString &borderText) {
    m_borderText = borderText;
    Q_EMIT changed();
}

void VirtualCollectionPanel::setStatus(Status status) {
    m_status = status;
    Q_EMIT changed();
}

QString VirtualCollectionPanel::statusText() const {
    switch (m_status) {
    case Status::Adjusted:
        return QStringLiteral("Collected Points with Adjustment");
    case Status::WithoutBorder:
        return QStringLiteral("Points without Border");
    case Status::Hidden:
        break;
    }
    // Hidden yields an empty status line.
    return {};
}
