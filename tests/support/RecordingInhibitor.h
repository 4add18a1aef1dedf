#pragma once

// A sleep inhibitor that remembers what it was asked, for the tests of what keeps the desktop awake.

#include "controller/SleepInhibitor.h"

#include <QString>

class RecordingInhibitor final : public SleepInhibitor {
public:
    void inhibit(const QString &reason) override {
        ++inhibits;
        held = true;
        lastReason = reason;
    }
    void release() override {
        if (held)
            ++releases;
        held = false;
    }
    int inhibits = 0;
    int releases = 0;
    bool held = false;
    QString lastReason;
};
