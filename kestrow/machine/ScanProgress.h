#pragma once

// The progress line of a running scan ("Scanning row 12 of 40, about 3 min left"), worked out
// from where the probe is reported, the scan's limits and steps, and the controller's clock. The
// scan goes along X, row after row in Y, every other row back the other way.

#include <QString>

#include <cstdint>

class ScanProgress {
public:
    // Limits and steps in mm; the start in the reported coordinates; the controller's clock at the start.
    ScanProgress(double limitX, double limitY, double stepX, double stepY, double startX, double startY,
                 int32_t startMs);

    int rows() const { return m_rows; }
    // The row (from 1) the probe is on at reported Y `y`.
    int row(double y) const;
    // The share done, 0 to 1, at the reported X and Y.
    double doneShare(double x, double y) const;
    QString text(double x, double y, int32_t nowMs) const;

    // "about 3 min left" and its kin, from seconds.
    static QString timeLeftText(double seconds);

private:
    double m_limitX, m_stepY, m_startX, m_startY;
    int m_columns, m_rows;
    int32_t m_startMs;
};
