#pragma once

// How long a running job has run and how long it still needs. The controller plans the whole
// program before it starts; the clock spends that plan as the controller's own clock advances
// while the job moves, at the feed-rate override of the moment. So a line of a long arc counts for
// what it takes, not for one line, and a pause or a tool change costs nothing of the plan.

#include <QDateTime>
#include <QString>

#include <cstdint>

class JobClock {
public:
    // A run starts: `plannedSeconds` at 100 % override, `controllerMs` the controller's clock.
    void start(double plannedSeconds, int32_t controllerMs);
    void stop() { m_started = false; }
    // One status read: `moving` while the program runs (not paused, not at a tool change),
    // `overridePercent` the controller's feed-rate override.
    void update(int32_t controllerMs, bool moving, int overridePercent);

    bool started() const { return m_started; }
    // Time spent moving, pauses left out.
    double elapsedSeconds() const { return m_elapsed; }
    // At the present override; never below zero.
    double remainingSeconds() const;
    // The controller's clock at the last update: the moment the figures above were true.
    int32_t lastControllerMs() const { return m_lastMs; }
    // "00:01:10 run, 00:02:05 left, done at 14:32"; the finish is read against `now`.
    QString statusText(const QDateTime &now) const;

    // "hh:mm:ss", hours as many digits as they need.
    static QString formatSeconds(double seconds);

private:
    bool m_started = false;
    double m_planned = 0;
    // Planned seconds already executed.
    double m_consumed = 0;
    double m_elapsed = 0;
    int32_t m_lastMs = 0;
    bool m_lastMoving = false;
    int m_override = 100;
};
