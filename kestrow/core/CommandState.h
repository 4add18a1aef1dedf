#pragma once

#include <cstdint>

// The state of one nesting level of the command stack.
class TCommandState {
public:
    enum : int32_t {
        Running = 0,
        Stopping = 1,
        Paused = 2,
        ContinueRequested = 3,
        Decelerating = 4,
    };
    int32_t State = Running;
};
