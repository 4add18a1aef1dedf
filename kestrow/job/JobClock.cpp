/*
 * Spends a planned run time against the controller's millisecond clock. start resets every figure
 * and must come first, since update does nothing before it. Each update credits the interval since
 * the previous update only when the job was moving at that interval's start, scaled by the
 * override then in force. remainingSeconds divides the unspent plan by the current override, and
 * statusText joins both figures with a finish time.
 */
#include "job/JobClock.h"

#include <algorithm>
#include <cmath>

void JobClock::start(double plannedSeconds, int32_t controllerMs) {
    m_started = true;
    m_planned = std::max(0.0, plannedSeconds);
    m_consumed = 0;
    m_elapsed = 0;
    m_lastMs = controllerMs;
    m_lastMoving = true;
    m_override = 100;
}

void JobClock::update(int32_t controllerMs, bool moving, int overridePercent) {
    if (!m_started)
        return;
    // The interval belongs to the state seen at its start; unsigned arithmetic survives the
    // controller clock's wrap.
    const double dt = double(uint32_t(controllerMs) - uint32_t(m_lastMs)) / 1000.0;
    // A zero gap, or one of an hour or more, is dropped: a clock that stepped back yields an
    // unsigned difference of millions of seconds.
    if (dt > 0 && dt < 3600 && m_lastMoving) {
        m_elapsed += dt;
        // At 150 % override, 2 s of moving spends 3 planned seconds.
        m_consumed += dt * m_override / 100.0;
    }
    m_lastMs = controllerMs;
    m_lastMoving = moving;
    // A zero or negative reading keeps the previous override, which takes effect from the next
    // interval.
    if (overridePercent > 0)
        m_override = overridePercent;
}

double JobClock::remainingSeconds() const {
    const double left = std::max(0.0, m_planned - m_consumed);
    // 120 planned seconds left at 200 % override gives 60 s.
    return left * 100.0 / std::max(1, m_override);
}

QString JobClock::formatSeconds(double seconds) {
    // Negative input becomes zero, and hours do not wrap: 90061 s gives "25:01:01".
    const qint64 whole = qint64(std::llround(std::max(0.0, seconds)));
    return QStringLiteral("%1:%2:%3")
        .arg(whole / 3600, 2, 10, QLatin1Char('0'))
        .arg(whole / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(whole % 60, 2, 10, QLatin1Char('0'));
}

QString JobClock::statusText(const QDateTime &now) const {
    const double left = remainingSeconds();
    const QDateTime done = now.addSecs(qint64(std::llround(left)));
    return formatSeconds(m_elapsed) + QStringLiteral(" run, ") + formatSeconds(left) +
           QStringLiteral(" left, done at ") + done.toString(QStringLiteral("HH:mm"));
}
