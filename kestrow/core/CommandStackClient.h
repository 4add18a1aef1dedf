#pragma once

// What the command stack needs from the controller object above it. Keeps the stack free of the
// controller object's many other concerns and lets tests watch exactly these calls.

#include <QString>

#include <cstdint>

class CommandStackClient {
public:
    virtual ~CommandStackClient() = default;
    // Redraws positions from the status record after every status read.
    virtual void RefreshPosition() = 0;
    // Switches the router output off.
    virtual void CncStopRouter() = 0;
    // The controller has been told to run the job and the run has not ended: a soft stop is a pause.
    virtual bool jobStreamStarted() const = 0;
    // Adds a line to the controller's log.
    virtual void PodLog(const QString &text) = 0;

    // The controller operations the stack itself needs; each returns the library's code (0 done).
    // Reads the status into the stack's record, once more after a short pump when it failed.
    virtual int32_t readControllerStatus() = 0;
    // Resets the controller (sent twice when refused).
    virtual int32_t resetController() = 0;
    // Decelerates the direct motion (sent twice when refused).
    virtual int32_t startDeceleration() = 0;
    virtual void disconnectController() = 0;
    // An operation ended with an error nobody below it handled: the operator must hear of it.
    virtual void taskFailed(const QString &message) = 0;
};
