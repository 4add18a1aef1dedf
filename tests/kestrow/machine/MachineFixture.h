#pragma once

// A controller object on the simulated machine (no main window), with preferences in millimetres,
// and scripted answers for the windows the operations need (`hand`): the touch plate test, the
// material size, the coordinate and offset dialogs.

#include "panel/ControlPanelCommands.h"
#include "core/CommandStack.h"
#include "gcode/KVX.h"
#include "settings/PreferencesObject.h"
#include "support/ProgramFixture.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

// The simulator reports its start position as 0, 0, 0, 0; physical = reported + this, until the
// coordinates are renamed.
inline constexpr TAxes SimStart{300, 200, -50, 0};

class MachineFixture : public ProgramFixture {
protected:
    // `simIni` adds simulator sections; `preferences` replaces the plate and travel lines.
    explicit MachineFixture(QByteArray simIni = {},
                            QByteArray preferences = "TouchPlateThickness=3\nProbeMaxTravel=101.6\n")
        : m_simIni(std::move(simIni))
        , m_preferences(std::move(preferences)) {}

    void SetUp() override {
        // No view: the operations are driven here as the window's handlers drive them.
        startProgram(m_simIni, "[Values]\nDefaultUnit=1\nSafeHeightUp=10\n" + m_preferences, 60,
                     ViewKind::None);
        stack->updateStatus();
    }

    TAxes position() {
        stack->updateStatus();
        return stack->getPosition();
    }
    void task(const std::function<void()> &work) { stack->RunCommand(work); }
    void moveTo(const TAxes &target) {
        task([&] { commands->MoveToPosition(target); });
    }
    // Physical millimetres of a reported position while the coordinates are the simulator's own.
    static TAxes physical(const TAxes &reported) {
        return {reported[0] + SimStart[0], reported[1] + SimStart[1], reported[2] + SimStart[2], reported[3]};
    }

    QByteArray m_simIni;
    QByteArray m_preferences;
};

// Switches the shared display unit for a test and back.
class DisplayUnitGuard {
public:
    explicit DisplayUnitGuard(TUnitSize unit)
        : m_unit(TKVX::ensureGlobal().UnitSize)
        , m_conversion(TKVX::ensureGlobal().UnitConversion) {
        TKVX::ensureGlobal().UnitSize = unit;
        TKVX::ensureGlobal().UnitConversion = unit == UsInches ? 25.4 : 1.0;
    }
    ~DisplayUnitGuard() {
        TKVX::ensureGlobal().UnitSize = m_unit;
        TKVX::ensureGlobal().UnitConversion = m_conversion;
    }
    DisplayUnitGuard(const DisplayUnitGuard &) = delete;
    DisplayUnitGuard &operator=(const DisplayUnitGuard &) = delete;

private:
    TUnitSize m_unit;
    double m_conversion;
};
