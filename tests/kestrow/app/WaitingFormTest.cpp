/*
 * Checks that the waiting form's activity bar counts advance() calls up to 100, wraps to 0 on the
 * 101st call, and starts again at 0 when the form is shown.
 */
#include "job/WaitingForm.h"

#include <gtest/gtest.h>

namespace {

TEST(WaitingFormTest, ActivityBarWrapsAndRestartsWhenShown) {
    TWaitingForm waiting;
    for (int i = 0; i < 100; ++i)
        waiting.advance();
    EXPECT_EQ(waiting.progress(), 100);
    waiting.advance();
    EXPECT_EQ(waiting.progress(), 0);
    waiting.advance();
    waiting.show();
    EXPECT_EQ(waiting.progress(), 0);
    EXPECT_EQ(waiting.windowTitle(), QStringLiteral("Waiting..."));
}

} // namespace
