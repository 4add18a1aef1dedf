// The C interface's guard: a failure inside a call comes out as 1 with its reason, never as an
// exception through a C caller.

#include "ApiGuard.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>
#include <string>

namespace {

TEST(ApiGuardTest, AFailureInsideACallIsReturnedAsOneWithItsReason) {
    std::string reported;
    const auto report = [&](const std::string &message) { reported = message; };
    const struct {
        const char *name;
        std::function<int32_t()> call;
        int32_t result;
        const char *reason;
    } cases[] = {
        {"an answer passes through", [] { return 0; }, 0, ""},
        {"out of memory", []() -> int32_t { throw std::bad_alloc(); }, 1,
         "drovoApiScanStart failed inside the controller library: std::bad_alloc"},
        {"a library error", []() -> int32_t { throw std::out_of_range("index 7"); }, 1,
         "drovoApiScanStart failed inside the controller library: index 7"},
        {"not even an exception", []() -> int32_t { throw 42; }, 1,
         "drovoApiScanStart failed inside the controller library: an unknown failure"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        reported.clear();
        EXPECT_EQ(drovo::guardedCall("drovoApiScanStart", report, c.call), c.result);
        EXPECT_EQ(reported, c.reason);
    }
    // A report that fails itself is swallowed: the call still ends with 1.
    EXPECT_EQ(drovo::guardedCall(
                  "drovoApiReset", [](const std::string &) { throw std::bad_alloc(); },
                  []() -> int32_t { throw std::runtime_error("x"); }),
              1);
}

} // namespace
