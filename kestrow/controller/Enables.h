#pragma once

// Which controls the operator can use, as bits of the controller object's `Enables`: the status
// refresh sets them, the main window and the hot keys follow them.

#include <cstdint>

enum ControlEnable : uint8_t {
    Connected = 1 << 0,
    Jog = 1 << 1,
    SetZero = 1 << 2,
    MoveToZero = 1 << 3,
    Load = 1 << 4,
    Run = 1 << 5,
    Pause = 1 << 6,
    Continue = 1 << 7,
};
