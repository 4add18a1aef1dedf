// A tool change the operator can work in: the machine may be jogged and the new tool touched off
// while the run waits, and Continue goes back down to the stop point from above before the job
// goes on, so a longer tool cuts at the same depth below the surface.

#include "panel/ControlPanelCommands.h"
#include "core/CommandStack.h"
#include "gcode/KVX.h"
#include "settings/PreferencesObject.h"
#include "support/ProgramFixture.h"
#include "support/ScriptedMachineDialogs.h"

#include "drovoApi.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Two pockets 1 mm deep, the second after a change to tool 2. Each floor is cut slowly, so that a
// test sampling the machine from a busy computer still sees it.
constexpr char TwoTools[] = "G21 G90\nG0 Z5\nG0 X10 Y10\nM3\nG1 Z-1 F200\nG1 X40 F60\nG0 Z5\nT2 M6\nM3\n"
                            "G0 X10 Y30\nG1 Z-1 F200\nG1 X40 F60\nG0 Z5\nM5\nM30\n";

class ToolChangeTest : public ProgramFixture {
protected:
    void SetUp() override {
        startProgram(
            {}, "[Values]\nDefaultUnit=1\nSafeHeightUp=10\nTouchPlateThickness=3\nProbeMaxTravel=101.6\n",
            60);
        commands->getPreferences().MouseMovesOn = false;
        TKVX::ensureGlobal().UnitSize = EuMillimeter;
        commands->UpdateUnits();
    }
    TAxes position() {
        commands->CommandStack->updateStatus();
        return commands->CommandStack->getPosition();
    }
    // The machine's own Z (the spindle), which a renamed position does not change.
    double physicalZ() const {
        const TStatusStructure &s = commands->CommandStack->Status;
        return s.RawPositionInSteps[2] / commands->drovoConfiguration.StepsPerUnit[2];
    }
};

TEST_F(ToolChangeTest, ALongerToolTouchedOffCutsTheSecondPocketAtTheSameDepth) {
    drovoSimSetSurface(-100, 0, 0);
    // The job's zero on the surface, touched off with the first tool.
    commands->CommandStack->RunCommand([this] { commands->MoveToPosition(TAxes{0, 0, -40, 0}); });
    hand->answerTouchPlate(TouchPlateAnswer::Yes);
    commands->PromptToDetectTouchplate = true;
    commands->DetectTouchPlateExecute(nullptr);
    ASSERT_FALSE(commands->PromptToDetectTouchplate);

    const QString job = writeJob(QStringLiteral("two-tools.tap"), TwoTools);
    commands->LoadGCodeFile(job);
    dialogs->expect(QStringLiteral("Press OK to Begin Program"), DialogButton::Ok);

    double firstPocket = std::numeric_limits<double>::max();
    double secondPocket = std::numeric_limits<double>::max();
    bool changed = false;
    bool continued = false;
    double jogRose = 0;
    bool jogEnabled = false;
    bool jogEnabledAfter = false;
    double lowestWhileChanging = std::numeric_limits<double>::max();
    auto *watch = new QTimer(commands.get());
    QObject::connect(watch, &QTimer::timeout, commands.get(), [&] {
        if (!jobStreamStarted(commands->RunState))
            return;
        if (commands->RunState == RunPhase::ToolChange && !changed) {
            changed = true;
            // Up with the Z key to reach the bit: the jog works while the run waits, and letting
            // go of the key only stops the jog.
            commands->RefreshStatusAndControls();
            jogEnabled = (commands->Enables & Jog) != 0;
            const double stoppedAt = physicalZ();
            QTimer::singleShot(300, commands.get(), [this] { commands->JogRelease(); });
            commands->JogPress(JogButton::ZPos);
            jogEnabledAfter = (commands->Enables & Jog) != 0;
            commands->CommandStack->updateStatus();
            jogRose = physicalZ() - stoppedAt;
            ASSERT_EQ(commands->RunState, RunPhase::ToolChange) << "letting go of the key ended the wait";
            // The new tool is 5 mm longer: its tip meets the surface 5 mm higher up.
            drovoSimSetSurface(-95, 0, 0);
            hand->answerTouchPlate(TouchPlateAnswer::Yes);
            commands->ToolChangeTouchOffClick();
            commands->CommandStack->updateStatus();
            lowestWhileChanging = physicalZ();
            continued = true;
            commands->CommandStack->RunCommand([this] { commands->ContinueButtonClickTask(); });
            return;
        }
        if (commands->RunState != RunPhase::Streaming)
            return;
        (continued ? secondPocket : firstPocket) =
            std::min(continued ? secondPocket : firstPocket, physicalZ());
    });
    watch->start(2);
    commands->actRunFileExecute();
    watch->stop();

    ASSERT_TRUE(changed) << "the run never waited for the tool";
    EXPECT_EQ(commands->RunState, RunPhase::Idle);
    EXPECT_EQ(commands->CommandStack->Status.MotionStreamIsRunInProgress, 0) << "the job ran to its end";
    // Each pocket's floor lies 1 mm (plus the 0.3 mm the touched surface reads) below its tool's
    // surface; the second tool's surface is 5 mm higher at the spindle.
    EXPECT_NEAR(secondPocket - firstPocket, 5.0, 0.05);
    EXPECT_GT(lowestWhileChanging, -95.0) << "the touch-off left the bit down on the plate";
    EXPECT_TRUE(jogEnabled) << "the jog controls stayed off during the tool change";
    EXPECT_TRUE(jogEnabledAfter) << "the jog controls did not come back after a jog at the tool change";
    EXPECT_GT(jogRose, 1.0) << "the jog key did not lift Z during the tool change";
}

} // namespace
