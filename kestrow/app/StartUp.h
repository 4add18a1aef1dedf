#pragma once

// The steps between process start and the first turn of the event loop, apart from main() so that
// tests can run them.

#include <QString>
#include <QStringList>

#include <optional>

// The exact library version this program was built against.
inline constexpr char ExpectedLibraryVersion[] = "drovoApi.dll 0.9.2065.0";

// Empty when the library reports the expected version; otherwise the message for the operator.
std::optional<QString> checkLibraryVersion(const QString &reported);
QString reportedLibraryVersion();

// The answer of `kestrow --check-controller`, which checks an installation without a window: the
// library is the expected one and a controller answers. `text` is one line for the terminal.
struct ControllerCheck {
    bool connected = false;
    QString text;
};
// Tries to connect for up to `waitMs`, then disconnects; nothing moves.
ControllerCheck checkController(int waitMs);
inline constexpr char CheckControllerOption[] = "--check-controller";
