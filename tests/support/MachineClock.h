#pragma once

// Waits on the simulated controller's own clock: "nothing moved for two seconds of machine time"
// means the same on an idle computer and on one whose cores are busy with something else.

#include "support/HangGuard.h"

#include "drovoApi.h"

#include <QTest>

// Answers events until the controller's clock has run `machineMs` simulated milliseconds on;
// false only when it never does (a hang).
inline bool waitMachineMilliseconds(qint64 machineMs) {
    const qint64 until = drovoSimClockMilliseconds() + machineMs;
    return QTest::qWaitFor([until] { return drovoSimClockMilliseconds() >= until; }, HangGuardMs);
}
