/*
 * Turns the probe's reported position into the row it is on and the share of the scan done, on a
 * path along X that reverses on every other row. Once enough of the scan is done and enough time
 * has passed, it adds an estimate of the time left. The constructor counts columns and rows with
 * scanPointCount. text calls row and doneShare, then timeLeftText.
 */
#include "machine/ScanProgress.h"

#include "machine/ScanSettings.h"

#include <algorithm>
#include <cmath>

namespace {
// Before this much of the scan is done the pace says little about the rest.
constexpr double LeastShareForEstimate = 0.02;
constexpr double LeastSecondsForEstimate = 5.0;
} // namespace

ScanProgress::ScanProgress(double limitX, double limitY, double stepX, double stepY, double startX,
                           double startY, int32_t startMs)
    : m_limitX(limitX)
    , m_stepY(stepY)
    , m_startX(startX)
    , m_startY(startY)
    , m_columns(scanPointCount(limitX, stepX))
    , m_rows(scanPointCount(limitY, stepY))
    , m_startMs(startMs) {}

int ScanProgress::row(double y) const {
    if (m_rows <= 0 || !(m_stepY > 0))
        return 0;
    // Rounds the Y distance from the start, measured in steps, to the nearest row and numbers rows
    // from 1. For example, start 0, step 2 and y 5.1 give lround(2.55) = 3, so row 4.
    const int r = static_cast<int>(std::lround((y - m_startY) / m_stepY)) + 1;
    // Clamped so an overshoot never reports a row past the last one, or before the first. With no
    // rows or no positive step, the result is 0.
    return std::clamp(r, 1, m_rows);
}

double ScanProgress::doneShare(double x, double y) const {
    if (m_rows <= 0)
        return 0;
    const int r = row(y);
    // A zero or negative X limit counts the current row as done along its length.
    double along = m_limitX > 0 ? std::clamp((x - m_startX) / m_limitX, 0.0, 1.0) : 1.0;
    // Odd rows (from 0) run back towards the start.
    if ((r - 1) % 2 == 1)
        along = 1.0 - along;
    // Finished rows plus the part of the current row, over the row count. With 40 rows, row 12
    // half done gives (11 + 0.5) / 40, about 0.29.
    return std::clamp((r - 1 + along) / m_rows, 0.0, 1.0);
}

QString ScanProgress::text(double x, double y, int32_t nowMs) const {
    QString line = QStringLiteral("Scanning row %1 of %2").arg(row(y)).arg(m_rows);
    const double share = doneShare(x, y);
    const double elapsed = (static_cast<double>(nowMs) - m_startMs) / 1000.0;
    if (share >= LeastShareForEstimate && elapsed >= LeastSecondsForEstimate)
        line += QStringLiteral(", ") + timeLeftText(elapsed * (1.0 - share) / share);
    return line;
}

QString ScanProgress::timeLeftText(double seconds) {
    // The negated test also sends NaN to the shortest text.
    if (!(seconds >= 60))
        return QStringLiteral("less than a minute left");
    const long minutes = std::lround(seconds / 60);
    if (minutes < 60)
        return QStringLiteral("about %1 min left").arg(minutes);
    // For example, 3725 s rounds to 62 min, which shows as "about 1 h 2 min left".
    return QStringLiteral("about %1 h %2 min left").arg(minutes / 60).arg(minutes % 60);
}
