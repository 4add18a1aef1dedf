#pragma once

// The job stopwatch: counts whole seconds on its own one-second tick while a job runs.

#include <QObject>
#include <QString>

#include <functional>

class QTimer;

class TRunningTimerObject final : public QObject {
    Q_OBJECT
public:
    // `show` receives "Total Time: hh:mm:ss" at every tick.
    explicit TRunningTimerObject(std::function<void(const QString &)> show, QObject *parent = nullptr);

    int32_t Seconds = 0;
    int32_t Minutes = 0;
    int32_t Hours = 0;
    int32_t TotalSeconds = 0;

    void StartTimer();
    void StopTimer();
    void ResetTimer();
    bool isRunning() const;
    // Carries full minutes and hours, then "hh:mm:ss" with each part at least two digits.
    QString GetTotalTime();
    QString TotalTime() { return GetTotalTime(); }
    // One tick of the stopwatch; the timer calls it every second.
    void tick();

private:
    QTimer *m_timer;
    std::function<void(const QString &)> m_show;
};
