#pragma once

// The controller object on the simulated machine as the program starts it, without a window:
// scripted message boxes and machine windows (`hand`), a storage folder of its own, and a
// recording view or none.

#include "panel/ControlPanelCommands.h"
#include "core/CommandStack.h"
#include "gcode/KVX.h"
#include "settings/ConfigurationDialogs.h"
#include "settings/PreferencesObject.h"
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
    // Without a view the mode flags stay as a test sets them and the idle refresh shows nothing.
    enum class ViewKind { Recording, None };

    // Starts the simulator with `simIni` after the time scale, then the controller object with
    // `preferences` as the whole "CPPref.ini" (none when empty).
    void startProgram(const QByteArray &simIni = {}, const QByteArray &preferences = {}, int timeScale = 60,
                      ViewKind viewKind = ViewKind::Recording) {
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
        e.configurationDialogs = makeConfigurationDialogs();
        commands = std::make_unique<TControlPanelCommands>(
            e, viewKind == ViewKind::Recording ? &view : nullptr, makeMachineDialogs());
        ASSERT_FALSE(commands->quitApplication);
        stack = commands->CommandStack.get();
    }
    // A program ready for metric jobs: millimetres shown (loading asks nothing), the pointer left
    // alone, and the zero set where the router stands (no touch plate due).
    void startForJobs(const QByteArray &simIni = {}, int timeScale = 60) {
        startProgram(simIni, {}, timeScale);
        commands->getPreferences().MouseMovesOn = false;
        TKVX::ensureGlobal().UnitSize = EuMillimeter;
        commands->UpdateUnits();
        commands->PromptToDetectTouchplate = false;
    }
    // Writes a job file into the storage folder and returns its path.
    QString writeJob(const QString &name, const QByteArray &text) {
        const QString path = storage.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        return path;
    }
    void TearDown() override {
        if (hand) {
            EXPECT_EQ(hand->pending(), 0) << "planned windows that never came";
        }
        commands.reset();
        hand = nullptr;
        sim.reset();
    }
    // None by default: the configuration editor's tests give their scripted prompt and editor.
    virtual std::shared_ptr<ConfigurationDialogs> makeConfigurationDialogs() { return nullptr; }
    // Scripted answers by default; a test of the windows themselves gives the real ones.
    virtual std::unique_ptr<MachineDialogs> makeMachineDialogs() {
        auto scripted = std::make_unique<ScriptedMachineDialogs>();
        hand = scripted.get();
        return scripted;
    }

    ScriptedDialogsGuard dialogs;
    QTemporaryDir storage;
    RecordingView view;
    std::unique_ptr<SimSettingsFile> sim;
    std::unique_ptr<TControlPanelCommands> commands;
    ScriptedMachineDialogs *hand = nullptr;
    TCommandStack *stack = nullptr;
};
