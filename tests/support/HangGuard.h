#pragma once

// How long a test waits for something that must come before it calls it a hang. A test asserts
// what happened and in what order; this bound only ends a test that would otherwise wait forever.
// It is far above anything a loaded two-core machine takes, so a busy computer never fails a test.

#include <chrono>

inline constexpr int HangGuardMs = 60000;
inline constexpr std::chrono::milliseconds HangGuard{HangGuardMs};
