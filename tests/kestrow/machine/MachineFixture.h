#pragma once

// A controller object on the simulated machine (no main window), with preferences in millimetres,
// and scripted answers for the windows the operations need (`hand`): the touch plate test, the
// material size, the coordinate and offset dialogs.

#include "controller/ControlPanelCommands.h"
#include "core/CommandStack.h"
#include "gcode/KVX.h"
#include "settings/PreferencesObject.h"
#include "support/ScriptedDialogs.h"
#include "support/ScriptedMachineDialogs.h"
#include "support/SimSettingsFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

// The simulator reports its start position as 0, 0, 0, 0; physical = reported + this, until the
// coordinates are renamed.
inline constexpr TAxes SimStart{300, 200, -50, 0};

class MachineFixture : public ::testing::Test {
protected:
    // `simIni` adds simulator sections; `preferences` replaces the plate and travel lines.
    explicit MachineFixture(QByteArray simIni = {},
                            QByteArray preferences = "TouchPlateThickness=3\nProbeMaxTravel=101.6\n")
        : m_simIni(std::move(simIni))
        , m_preferences(std::move(preferences)) {}

    void SetUp() override {
        sim = std::make_unique<SimSettingsFile>("[Time]\nScale=60\n" + m_simIni);
        QFile prefs(m_startup.filePath(QStringLiteral("CPPref.ini")));
        ASSERT_TRUE(prefs.open(QIODevice::WriteOnly));
        prefs.write("[Values]\nDefaultUnit=1\nSafeHeightUp=10\n" + m_preferences);
        prefs.close();
        TControlPanelCommands::Environment e;
        e.programsFolder = QStringLiteral(KESTROW_BIN_DIR "/");
        e.startupFolder = m_startup.path() + QLatin1Char('/');
        auto dialogs = makeMachineDialogs();
        // No view: as before a window exists, the mode flags stay as a test sets them and the idle
        // refresh leaves the jog alone.
        commands = std::make_unique<TControlPanelCommands>(e, nullptr, std::move(dialogs));
        ASSERT_FALSE(commands->quitApplication);
        stack = commands->CommandStack.get();
        stack->updateStatus();
    }
    void TearDown() override {
        if (hand) {
            EXPECT_EQ(hand->pending(), 0) << "planned windows that never came";
        }
        commands.reset();
        hand = nullptr;
        sim.reset();
    }
    // Scripted answers by default; a test of the windows themselves gives the real ones.
    virtual std::unique_ptr<MachineDialogs> makeMachineDialogs() {
        auto scripted = std::make_unique<ScriptedMachineDialogs>();
        hand = scripted.get();
        return scripted;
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
    ScriptedDialogsGuard dialogs;
    QTemporaryDir m_startup;
    std::unique_ptr<SimSettingsFile> sim;
    std::unique_ptr<TControlPanelCommands> commands;
    TCommandStack *stack = nullptr;
    ScriptedMachineDialogs *hand = nullptr;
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
