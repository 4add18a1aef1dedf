#include "core/HandleEvents.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

void handleEvents(int milliseconds) {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    if (milliseconds <= 0)
        return;

    const QDeadlineTimer deadline(milliseconds, Qt::PreciseTimer);
    // The timer guarantees that the blocking wait below wakes at the deadline even when nothing else
    // happens; its own event is what ends the last wait.
    QTimer wake;
    wake.setSingleShot(true);
    wake.setTimerType(Qt::PreciseTimer);
    QEventLoop loop;
    wake.start(milliseconds);
    while (!deadline.hasExpired()) {
        loop.processEvents(QEventLoop::WaitForMoreEvents);
        if (!wake.isActive() && !deadline.hasExpired())
            wake.start(static_cast<int>(std::max<qint64>(1, deadline.remainingTime())));
    }
}
