#pragma once

// The desktop's screensaver service on the session bus (org.freedesktop.ScreenSaver), which the
// common desktops also honour for idle suspend. Without a session bus or the service it does
// nothing; a service that does not answer within a short time is given up on, so a job never
// waits for the desktop.

#include "controller/SleepInhibitor.h"

#include <QDBusConnection>

#include <cstdint>
#include <optional>

class DBusSleepInhibitor final : public SleepInhibitor {
public:
    // The desktop's session bus, looked up only when a job first needs it.
    DBusSleepInhibitor() = default;
    // Another bus (tests run one of their own).
    explicit DBusSleepInhibitor(QDBusConnection bus);
    ~DBusSleepInhibitor() override;
    void inhibit(const QString &reason) override;
    void release() override;

    bool holding() const { return m_cookie.has_value(); }

    static constexpr int CallTimeoutMs = 500;

private:
    QDBusConnection bus();
    std::optional<QDBusConnection> m_bus;
    std::optional<uint32_t> m_cookie;
};
