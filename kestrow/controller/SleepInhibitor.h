#pragma once

// Keeps the computer awake while the machine works: a screensaver or a suspend in the middle of a
// job locks the operator out of Stop, and a suspended program stops polling the controller.

#include <QString>

class SleepInhibitor {
public:
    virtual ~SleepInhibitor() = default;
    // Asks the desktop not to blank or sleep; nothing happens where the desktop cannot be asked.
    virtual void inhibit(const QString &reason) = 0;
    // Gives back what inhibit() took; harmless when nothing was taken.
    virtual void release() = 0;
};

// Holds the inhibition for one scope, however it ends.
class KeepAwake {
public:
    KeepAwake(SleepInhibitor *inhibitor, const QString &reason)
        : m_inhibitor(inhibitor) {
        if (m_inhibitor)
            m_inhibitor->inhibit(reason);
    }
    ~KeepAwake() {
        if (m_inhibitor)
            m_inhibitor->release();
    }
    KeepAwake(const KeepAwake &) = delete;
    KeepAwake &operator=(const KeepAwake &) = delete;

private:
    SleepInhibitor *m_inhibitor;
};
