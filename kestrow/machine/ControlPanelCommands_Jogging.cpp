// Jogging: the continuous jog loop in segments, the step moves, the step sizes and the speed
// choice, and the jog buttons' press and release.

#include "controller/ControlPanelCommands.h"

#include "machine/MachineHelpers.h"

#include "controller/DrovoLink.h"
#include "core/CommandStack.h"
#include "core/Exceptions.h"
#include "gcode/KVX.h"
#include "gcode/NumberFormatError.h"
#include "gcode/NumberText.h"

#include <QLocale>
#include <QLoggingCategory>
#include <QScopeGuard>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

Q_LOGGING_CATEGORY(lcJog, "kestrow.machine.jog")

namespace {

constexpr double JogSegment = 1397.0;     // 55 in
constexpr double JogSegmentShort = 101.6; // 4 in: Z, and X toward the material
constexpr int32_t StopOnContact = 16;
constexpr int JogSegmentMode = 2;
constexpr int AbsoluteMode = 0;
// A segment counts as run to its end when it stopped this close to its length.
constexpr double SegmentEndTolerance = 0.01;

void readStatusQuietly() {
    DrovoLink::readStatus(DrovoLink::Retry::No);
}

} // namespace

bool TControlPanelCommands::jogPanelShown() const {
    return jog.panel != nullptr && jog.panelShown();
}

namespace {
// Jogs run at full override; whatever ends a jog, the operator's own override comes back from the slider.
struct FeedRateOverrideRestorer {
    TControlPanelCommands &self;
    ~FeedRateOverrideRestorer() {
        try {
            self.setFeedRateOverride();
        } catch (const std::exception &e) {
            qCWarning(lcJog) << "feed-rate override not restored:" << e.what();
        }
    }
};
} // namespace

void TControlPanelCommands::setJogSpeed(JogSpeed speed) {
    if (jog.speed == speed)
        return;
    jog.speed = speed;
    emit jogPanelChanged();
}

void TControlPanelCommands::StartJog(int axis, int direction, int directionY) {
    CheckStepJog(axis, direction);
    CommandStack->stopMovement = false;
    jog.lastStepTarget.reset();
    if (CommandStack->Status.FeedRateOverride < 100)
        setFeedRateOverride(100);
    jog.request = {true, axis, direction};

    const FeedRateOverrideRestorer restoreOverride{*this};

    if (IsJogging)
        return; // the running loop takes the request when its segment ends
    IsJogging = true;

    const auto endOfLoop = qScopeGuard([this] {
        machine::setStopModeNone();
        if (CommandStack->Status.IsMotionInProgress == 0)
            IsJogging = false;
    });

    try {
        // The probe flag decides the stop masks: read it now, not from the last idle poll, and
        // without letting events in before the segment is under way.
        readStatusQuietly();
        while (jog.request.pending) {
            jog.request.pending = false;
            const int a = jog.request.axis;
            const int d = jog.request.direction;
            if (CommandStack->Status.IsProbePinActivated == 0)
                setStopMode({StopOnContact, StopOnContact, StopOnContact, 0, 0, 0});

            const int towardMaterial = isSidewaysRightMount() ? +1 : -1;
            const double length = a == 2 || (a == 0 && getSafeAxis() == 0 && d == towardMaterial)
                                      ? JogSegmentShort
                                      : JogSegment;
            TGCodeAxes block{};
            int32_t mask = 0;
            double speed = JogVelocityPercentage / 100.0;
            if (a == JogController::AxisXY) {
                block[0] = d * length;
                block[1] = directionY * length;
                mask = AxesMaskXY;
                speed *= drovoConfiguration.MaxVelocity[0];
            } else {
                block[a] = d * length;
                mask = 1 << a;
                speed *= a == 3 ? JogController::degreesPerSecond(BasicConfiguration.MaxVelocity,
                                                                  BasicConfiguration.AJogDiameter)
                                : drovoConfiguration.MaxVelocity[a];
            }
            const TAxes from = CommandStack->getPosition();
            DrovoLink::startAccelerationMasked(speed, block, mask, JogSegmentMode, DrovoLink::Retry::Once);
            waitWhileMoving();

            if (CommandStack->stopMovement) {
                // A stop came after any request still waiting: the operator let go of everything.
                jog.request.pending = false;
                break;
            }
            // A button or key still held carries on with the next segment; a segment cut short
            // (probe contact, a soft limit) must not be followed, or the bit would push on.
            const TAxes to = CommandStack->getPosition();
            double moved = 0;
            for (int i = 0; i < 4; ++i)
                moved = std::max(moved, std::abs(to[i] - from[i]));
            const bool ranToEnd = std::abs(moved - length) < SegmentEndTolerance;
            if (!jog.request.pending && !jog.buttonUp && ranToEnd && CommandStack->Status.ErrorNumber == 0)
                jog.request = {true, a, d};
        }
    } catch (const HardStopException &) {
        CommandStack->RequestHardStop();
    } catch (const SoftStopException &) {
        CommandStack->HandleSoftStop();
    }
}

void TControlPanelCommands::setStepJog(int axis, bool decrease, double step, bool decreaseY) {
    CheckStepJog(axis, decrease ? -1 : +1);
    setStepCoordinates(axis, decrease, step, decreaseY);
}

void TControlPanelCommands::setStepCoordinates(int axis, bool decrease, double step, bool decreaseY) {
    const FeedRateOverrideRestorer restoreOverride{*this};

    try {
        if (axis != 3)
            step *= TKVX::ensureGlobal().UnitConversion;
        // Where the machine is now, not at the last idle poll; and a press that comes while the
        // previous step still runs adds to that step's end, so two presses make two steps.
        readStatusQuietly();
        TAxes base = CommandStack->getPosition();
        if (CommandStack->Status.IsMotionInProgress != 0 && jog.lastStepTarget)
            base = *jog.lastStepTarget;
        TGCodeAxes target = padAxesWithZero(base);
        int lastAxis = axis;
        int32_t mask = 0;
        if (axis == JogController::AxisXY) {
            target[0] += decrease ? -step : step;
            target[1] += decreaseY ? -step : step;
            lastAxis = 1;
            mask = AxesMaskXY;
        } else {
            target[axis] += decrease ? -step : step;
            mask = 1 << axis;
        }
        const double share = JogVelocityPercentage / 100.0;
        const double speed = axis == 3
                                 ? share * JogController::degreesPerSecond(BasicConfiguration.MaxVelocity,
                                                                           BasicConfiguration.AJogDiameter)
                                 : share * drovoConfiguration.MaxVelocity[lastAxis];
        jog.lastStepTarget = TAxes{target[0], target[1], target[2], target[3]};
        DrovoLink::startAccelerationMasked(speed, target, mask, AbsoluteMode, DrovoLink::Retry::No);
        RefreshStatusAndControls();
    } catch (const SoftStopException &) {
        CommandStack->HandleSoftStop();
    }
}

void TControlPanelCommands::StepMoveCheck(double &step) {
    const bool inches = TKVX::ensureGlobal().UnitSize == UsInches;
    const double high = inches ? 5.0 : 125.0;
    const double low = inches ? 0.001 : 0.03;
    step = std::clamp(step, low, high);
    jog.stepText = machine::shortestText(step);
    emit jogPanelChanged();
}

void TControlPanelCommands::StepIncreaseButtonMouseDownTask() {
    setJogSpeed(JogSpeed::Step);
    double step = JogController::stepValue(jog.stepText) * 10;
    StepMoveCheck(step);
    double a = getDouble(jog.aStepText, QStringLiteral("0"));
    if (a < 346)
        a += 15;
    jog.aStepText = machine::shortestText(a);
    emit jogPanelChanged();
}

void TControlPanelCommands::StepDecreaseButtonMouseDownTask() {
    setJogSpeed(JogSpeed::Step);
    double step = getDouble(jog.stepText, QStringLiteral("0")) * 0.1;
    StepMoveCheck(step);
    double a = getDouble(jog.aStepText, QStringLiteral("0"));
    if (a > 14)
        a -= 15;
    jog.aStepText = machine::shortestText(a);
    emit jogPanelChanged();
}

void TControlPanelCommands::ChangeJogVelocityPercentage(int direction) {
    // From slowest to fastest; no wrap-around at either end.
    constexpr std::array ladder{JogSpeed::Step, JogSpeed::Slow, JogSpeed::Medium, JogSpeed::Fast};
    const auto at = std::find(ladder.begin(), ladder.end(), jog.speed);
    if (at == ladder.end())
        return;
    const auto index = at - ladder.begin();
    if (direction == -1) {
        if (index > 0)
            setJogSpeed(ladder[index - 1]);
    } else if (index + 1 < static_cast<long>(ladder.size())) {
        setJogSpeed(ladder[index + 1]);
    }
}

void TControlPanelCommands::JogMouseDownTask(JogButton button) {
    const JogController::ButtonRow &row = JogController::row(button);
    if (jog.speed == JogSpeed::Step) {
        const double step = JogController::stepValue(row.axis == 3 ? jog.aStepText : jog.stepText);
        setStepJog(row.axis, row.decrease, step, row.decreaseY);
    } else if (!IsJogging) {
        StartJog(row.axis, row.direction, row.directionY);
    }
}

void TControlPanelCommands::JogPress(JogButton button) {
    jog.buttonUp = false;
    CommandStack->RunCommand([this, button] { JogMouseDownTask(button); });
    // A step is over when its task returns; nothing is held any more.
    if (jog.speed == JogSpeed::Step)
        jog.buttonUp = true;
}

void TControlPanelCommands::JogRelease() {
    jog.buttonUp = true;
    // Only a running jog is stopped: a stray release must not pause a job that runs meanwhile.
    if (jog.speed != JogSpeed::Step && IsJogging)
        CommandStack->RunCommand([this] { CommandStack->RequestSoftStop(); });
}

void TControlPanelCommands::stopJogIfActive() {
    jog.heldKeys.clear();
    jog.buttonUp = true;
    if (IsJogging)
        CommandStack->RunCommand([this] { CommandStack->RequestSoftStop(); });
}
