#pragma once

// The unit in which positions are shown and typed; inside, everything stays in millimetres.

#include <cstdint>

enum TUnitSize : int32_t {
    UsInches = 0,
    EuMillimeter = 1,
};
