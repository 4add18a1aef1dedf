#pragma once

// What the collection window ("Auto Virtual Table") shows, kept by the controller object so the
// collection can be followed (and tested) without the window: one text per point, which point is
// the job's zero, which points are probed, the border text and the status line under the picture.

#include "core/GlobalObjects.h"

#include <QObject>
#include <QString>

#include <array>

class VirtualCollectionPanel : public QObject {
    Q_OBJECT
public:
    struct Point {
        QString text;
        // The point nearest the job's origin: shown with a "*" in black, the others in maroon.
        bool zeroPoint = false;
        // Its indicator shows the ready picture.
        bool ready = false;
    };
    // The status line's turn as the picture is clicked.
    enum class Status { Hidden, Adjusted, WithoutBorder };

    // Labels emptied, indicators not ready, status hidden.
    void resetForm(const QString &borderText);
    // One point probed or shown: "*" + text for the zero point, text otherwise.
    void UpdateForm(TAxesLocation location, const QString &text, bool zeroPoint, const QString &borderText);
    void updateBorders(const QString &borderText);
    void setStatus(Status status);

    const std::array<Point, 5> &points() const { return m_points; }
    const QString &borderText() const { return m_borderText; }
    Status status() const { return m_status; }
    // "Collected Points with Adjustment", "Points without Border", or empty while hidden.
    QString statusText() const;

Q_SIGNALS:
    void changed();

private:
    std::array<Point, 5> m_points;
    QString m_borderText;
    Status m_status = Status::Hidden;
};
