#include "core/HandleEvents.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <gtest/gtest.h>

#include <sys/resource.h>

namespace {

double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec +
           usage.ru_stime.tv_usec / 1e6;
}

TEST(HandleEventsTest, ZeroProcessesPendingEventsOnceAndReturns) {
    int delivered = 0;
    QMetaObject::invokeMethod(
        qApp, [&] { ++delivered; }, Qt::QueuedConnection);
    handleEvents(0);
    EXPECT_EQ(delivered, 1);
}

TEST(HandleEventsTest, RunsEventsThatArriveDuringTheWait) {
    bool fired = false;
    QTimer::singleShot(20, qApp, [&] { fired = true; });
    handleEvents(80);
    EXPECT_TRUE(fired);
}

// A wait must sleep, not spin: a two-hour job would otherwise keep a core busy. The bound is loose
// (a quarter of the wall time) so a loaded machine cannot make it flaky, yet a spinning loop, which
// burns about all of it, fails.
TEST(HandleEventsTest, WaitingDoesNotBurnTheProcessor) {
    QElapsedTimer wall;
    wall.start();
    const double cpuBefore = cpuSeconds();
    handleEvents(300);
    const double cpu = cpuSeconds() - cpuBefore;
    const double elapsed = wall.elapsed() / 1000.0;
    EXPECT_GE(elapsed, 0.29);
    EXPECT_LT(cpu, elapsed * 0.25);
}

} // namespace
