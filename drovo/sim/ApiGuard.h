#pragma once

// A C caller cannot catch a C++ exception: whatever fails inside a call of the C interface
// (memory, a container, a conversion) ends as the documented failure, 1, and the reason goes to
// `report` (the status record's error), never out through the caller.

#include <cstdint>
#include <exception>
#include <string>

namespace drovo {

template <class Report, class Call>
int32_t guardedCall(const char *name, Report &&report, Call &&call) noexcept {
    const auto tell = [&](const char *what) noexcept {
        try {
            report(std::string(name) + " failed inside the controller library: " + what);
        } catch (...) {
            // Nothing is left to report with; the return value still says it failed.
        }
    };
    try {
        return call();
    } catch (const std::exception &e) {
        tell(e.what());
    } catch (...) {
        tell("an unknown failure");
    }
    return 1;
}

} // namespace drovo
