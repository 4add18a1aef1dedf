#pragma once

// The controller object on the simulated machine as the program starts it, without a window: a
// recording view, scripted message boxes and machine windows, and a storage folder of its own.

#include "controller/ControlPanelCommands.h"
#include "core/CommandStack.h"
#include "support/RecordingView.h"
#include "support/ScriptedDialogs.h"
#include "support/ScriptedMachineDialogs.h"
#include "support/SimSettingsFile.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

class ProgramFixture : public ::testing::Test {
protected:
    // Starts the simulator with `simIni` after the time scale, then the controller object with
    // `preferences` as the whole "CPPref.ini" (none when empty).
    void startProgram(const QByteArray &simIni = {}, const QByteArray &preferences = {}, int timeScale = 60) {
        sim = std::make_unique<SimSettingsFile>("[Time]\nScale=" + QByteArray::number(timeScale) + "\n" +
                                                simIni);
        if (!preferences.isEmpty()) {
            QFile prefs(storage.filePath(QStringLiteral("CPPref.ini")));
            ASSERT_TRUE(prefs.open(QIODevice::WriteOnly));
            prefs.write(preferences);
        }
        TControlPanelCommands::Environment e;
        e.programsFolder = QStringLiteral(KESTROW_BIN_DIR "/");
        e.startupFolder = storage.path() + QLatin1Char('/');
        auto scripted = std::make_unique<ScriptedMachineDialogs>();
        machineDialogs = scripted.get();
        commands = std::make_unique<TControlPanelCommands>(e, &view, std::move(scripted));
        ASSERT_FALSE(commands->quitApplication);
        stack = commands->CommandStack.get();
    }
    void TearDown() override {
        if (machineDialogs) {
            EXPECT_EQ(machineDialogs->pending(), 0) << "planned windows that never came";
        }
        commands.reset();
        machineDialogs = nullptr;
        sim.reset();
    }

    ScriptedDialogsGuard dialogs;
    QTemporaryDir storage;
    RecordingView view;
    std::unique_ptr<SimSettingsFile> sim;
    std::unique_ptr<TControlPanelCommands> commands;
    ScriptedMachineDialogs *machineDialogs = nullptr;
    TCommandStack *stack = nullptr;
};
