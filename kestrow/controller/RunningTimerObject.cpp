/*
 * Drives the job stopwatch from a one-second Qt timer that the object owns: each tick adds a
 * second and hands the formatted total to the show callback. StartTimer and StopTimer only start
 * and halt the timer; only ResetTimer zeroes the counts.
 */
#include "controller/RunningTimerObject.h"

#include <QTimer>

TRunningTimerObject::TRunningTimerObject(std::function<void(const QString &)> show, QObject *parent)
    : QObject(parent)
    , m_timer(new QTimer(this))
    , m_show(std::move(show)) {
    m_timer->setInterval(1000);
    connect(m_timer, &QTimer::timeout, this, &TRunningTimerObject::tick);
}

void TRunningTimerObject::StartTimer() {
    m_timer->start();
}

void TRunningTimerObject::StopTimer() {
    m_timer->stop();
}

bool TRunningTimerObject::isRunning() const {
    return m_timer->isActive();
}

void TRunningTimerObject::ResetTimer() {
    Seconds = Minutes = Hours = TotalSeconds = 0;
}

QString TRunningTimerObject::GetTotalTime() {
    // Ticks only ever add to Seconds, so carrying happens here: Seconds 60 with Minutes 59 carries
    // to Hours 1 and shows 01:00:00.
    if (Seconds >= 60) {
        Minutes += Seconds / 60;
        Seconds %= 60;
    }
    if (Minutes >= 60) {
        Hours += Minutes / 60;
        Minutes %= 60;
    }
    return QStringLiteral("%1:%2:%3")
        .arg(Hours, 2, 10, QLatin1Char('0'))
        .arg(Minutes, 2, 10, QLatin1Char('0'))
        .arg(Seconds, 2, 10, QLatin1Char('0'));
}

void TRunningTimerObject::tick() {
    ++Seconds;
    ++TotalSeconds;
    if (m_show)
        m_show(QStringLiteral("Total Time: ") + GetTotalTime());
}
