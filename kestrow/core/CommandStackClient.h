#pragma once

// What the command stack needs from the controller object above it. Keeps the stack free of the
// controller object's many other concerns and lets tests watch exactly these calls.

#include <QString>

#include <cstdint>

class TCommandStackClient {
public:
    virtual ~TCommandStackClient() = default;
    // Redraws positions from the status record after every status read.
    virtual void RefreshPosition() = 0;
    // Switches the router output off.
    virtual void CncStopRouter() = 0;
    // 0 no run, 3 preparing a run, 4 a loaded program runs on the controller.
    virtual int32_t runState() const = 0;
    // Adds a line to the controller's log.
    virtual void PodLog(const QString &text) = 0;
};
