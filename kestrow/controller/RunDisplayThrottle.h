#pragma once

// While a job runs the status is read about ninety times a second, but nobody reads coordinates,
// a status line or a scrolling text view that fast: redrawing them at every read kept a quarter of
// a core busy. A throttle lets a part of the running job's display through at most once per its
// interval, and at once whenever the run's state changes (paused, waiting at a tool change, ended,
// another feed override), so a change the operator must act on is never held back.
//
// The coordinates and the crosshair follow the router fifteen times a second, as a machine's
// readout does. The running line (the text view scrolled to it, the status line and the time left)
// follows about seven times a second: repainting the text view and its scroll bar is the dearest
// thing the program does while a job runs, and the eye follows a scrolling text no faster.

#include <chrono>
#include <cstdint>
#include <optional>

class RunDisplayThrottle {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds PositionInterval{66};
    static constexpr std::chrono::milliseconds RunningLineInterval{150};

    explicit RunDisplayThrottle(std::chrono::milliseconds interval)
        : m_interval(interval) {}

    // True when the display should be refreshed now for a run in `state` (any value that changes
    // with what the display must show at once); remembers the refresh. `now` is the controller's
    // clock, so that the display keeps pace with the machine's own time; a clock that went back
    // (a controller started again) refreshes at once.
    bool due(std::uint64_t state, Clock::time_point now) {
        if (m_last && m_state == state && now >= *m_last && now - *m_last < m_interval)
            return false;
        m_last = now;
        m_state = state;
        return true;
    }

    // The next run starts afresh.
    void reset() { m_last.reset(); }

private:
    std::chrono::milliseconds m_interval;
    std::optional<Clock::time_point> m_last;
    std::uint64_t m_state = 0;
};
