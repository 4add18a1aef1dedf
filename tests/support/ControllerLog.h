#pragma once

// Reads the simulated controller's own log: what the program asked of the controller, in the
// controller's words.

#include "drovoApi.h"

#include <array>
#include <string_view>

// How many entries of the controller's log hold `text`.
inline int controllerLogEntriesWith(std::string_view text) {
    int32_t count = 0;
    drovoApiLogGetCount(&count);
    int found = 0;
    std::array<char, DROVO_TEXT_BUFFER_SIZE> entry{};
    for (int32_t i = 0; i < count; ++i)
        if (drovoApiLogGetEntry(i, entry.data()) == 0 &&
            std::string_view(entry.data()).find(text) != std::string_view::npos)
            ++found;
    return found;
}
