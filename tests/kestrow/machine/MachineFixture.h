#pragma once

// A controller object on the simulated machine (no main window), with preferences in millimetres,
// and a hand for the modal windows the operations show: the touch plate test window gets its
// planned answers, the material size dialog is confirmed with what it shows.

#include "controller/ControlPanelCommands.h"
#include "core/CommandStack.h"
#include "gcode/KVX.h"
#include "machine/TouchPlateTest.h"
#include "settings/PreferencesObject.h"
#include "support/ScriptedDialogs.h"
#include "support/SimSettingsFile.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>

// The simulator reports its start position as 0, 0, 0, 0; physical = reported + this, until the
// coordinates are renamed.
inline constexpr TAxes SimStart{300, 200, -50, 0};

class ModalHand final : public QObject {
public:
    using Action = std::function<void(QDialog *)>;

    ModalHand()
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { look(); });
        m_timer.start();
    }
    void answerTouchPlate(TfrmTouchPlateTest::Answer answer)
    {
        m_actions.push_back([answer](QDialog *d) {
            auto *window = qobject_cast<TfrmTouchPlateTest *>(d);
            ASSERT_NE(window, nullptr) << "expected the touch plate test window, got " << d->windowTitle().toStdString();
            switch (answer) {
            case TfrmTouchPlateTest::Answer::Yes: window->yesButton()->click(); break;
            case TfrmTouchPlateTest::Answer::No: window->noButton()->click(); break;
            case TfrmTouchPlateTest::Answer::Cancel: window->cancelButton()->click(); break;
            }
        });
    }
    void then(Action action) { m_actions.push_back(std::move(action)); }
    int pending() const { return static_cast<int>(m_actions.size()); }
    int touchPlateWindows() const { return m_touchPlateWindows; }

private:
    void look()
    {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog || dialog == m_handled || !dialog->isVisible())
            return;
        m_handled = dialog;
        // The material size dialog keeps what it shows when confirmed.
        if (dialog->objectName() == QStringLiteral("TfrmMaterialSize")) {
            dialog->accept();
            return;
        }
        if (qobject_cast<TfrmTouchPlateTest *>(dialog))
            ++m_touchPlateWindows;
        if (m_actions.empty()) {
            ADD_FAILURE() << "unplanned window " << dialog->windowTitle().toStdString();
            dialog->reject();
            return;
        }
        Action action = std::move(m_actions.front());
        m_actions.pop_front();
        action(dialog);
    }

    QTimer m_timer;
    std::deque<Action> m_actions;
    QPointer<QDialog> m_handled;
    int m_touchPlateWindows = 0;
};

class MachineFixture : public ::testing::Test {
protected:
    // `simIni` adds simulator sections; `preferences` replaces the plate and travel lines.
    explicit MachineFixture(QByteArray simIni = {},
                            QByteArray preferences = "TouchPlateThickness=3\nProbeMaxTravel=101.6\n")
        : m_simIni(std::move(simIni))
        , m_preferences(std::move(preferences))
    {
    }

    void SetUp() override
    {
        sim = std::make_unique<SimSettingsFile>("[Time]\nScale=60\n" + m_simIni);
        QFile prefs(m_startup.filePath(QStringLiteral("CPPref.ini")));
        ASSERT_TRUE(prefs.open(QIODevice::WriteOnly));
        prefs.write("[Values]\nDefaultUnit=1\nSafeHeightUp=10\n" + m_preferences);
        prefs.close();
        TControlPanelCommands::Environment e;
        e.programsFolder = QStringLiteral(KESTROW_BIN_DIR "/");
        e.startupFolder = m_startup.path() + QLatin1Char('/');
        commands = std::make_unique<TControlPanelCommands>(e);
        ASSERT_FALSE(commands->quitApplication);
        stack = commands->CommandStack.get();
        stack->updateStatus();
    }
    void TearDown() override
    {
        commands.reset();
        sim.reset();
    }

    TAxes position()
    {
        stack->updateStatus();
        return stack->getPosition();
    }
    void task(const std::function<void()> &work) { stack->RunCommand(work); }
    void moveTo(const TAxes &target)
    {
        task([&] { commands->MoveToPosition(target); });
    }
    // Physical millimetres of a reported position while the coordinates are the simulator's own.
    static TAxes physical(const TAxes &reported)
    {
        return {reported[0] + SimStart[0], reported[1] + SimStart[1], reported[2] + SimStart[2], reported[3]};
    }

    QByteArray m_simIni;
    QByteArray m_preferences;
    ScriptedDialogsGuard dialogs;
    QTemporaryDir m_startup;
    std::unique_ptr<SimSettingsFile> sim;
    std::unique_ptr<TControlPanelCommands> commands;
    TCommandStack *stack = nullptr;
    ModalHand hand;
};

// Switches the shared display unit for a test and back.
class DisplayUnitGuard {
public:
    explicit DisplayUnitGuard(TUnitSize unit)
        : m_unit(TKVX::ensureGlobal().UnitSize)
        , m_conversion(TKVX::ensureGlobal().UnitConversion)
    {
        TKVX::ensureGlobal().UnitSize = unit;
        TKVX::ensureGlobal().UnitConversion = unit == UsInches ? 25.4 : 1.0;
    }
    ~DisplayUnitGuard()
    {
        TKVX::ensureGlobal().UnitSize = m_unit;
        TKVX::ensureGlobal().UnitConversion = m_conversion;
    }
    DisplayUnitGuard(const DisplayUnitGuard &) = delete;
    DisplayUnitGuard &operator=(const DisplayUnitGuard &) = delete;

private:
    TUnitSize m_unit;
    double m_conversion;
};
