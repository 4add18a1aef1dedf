// Jogging: the continuous jog loop in segments, the step moves, the step sizes and the speed
// choice, and the jog buttons' press and release.

#include "machine/Jogging.h"

#include "controller/ControlPanelContext.h"
#include "machine/MachineMotion.h"

#include "controller/DrovoLink.h"
#include "core/CommandStack.h"
#include "core/Exceptions.h"
#include "gcode/KVX.h"
#include "gcode/NumberFormatError.h"
#include "gcode/NumberText.h"
#include "machine/MachineHelpers.h"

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

Jogging::Jogging(ControlPanelContext &panel)
    : panel(panel) {}

bool Jogging::jogPanelShown() const {
    return jog.panel != nullptr && jog.panelShown();
}

namespace {
// Jogs run at full override; whatever ends a jog, the operator's own override comes back from the slider.
auto restoreOperatorsOverride(ControlPanelContext &panel) {
    return qScopeGuard([&panel] {
        try {
            panel.setFeedRateOverride();
        } catch (const std::exception &e) {
            qCWarning(lcJog) << "feed-rate override not restored:" << e.what();
        }
    });
}
} // namespace

void Jogging::setJogSpeed(JogSpeed speed) {
    if (jog.speed == speed)
        return;
    jog.speed = speed;
    panel.notifyJogPanelChanged();
}

void Jogging::StartJog(int axis, int direction, int directionY) {
    panel.machineMotion().CheckStepJog(axis, direction);
    panel.CommandStack->stopMovement = false;
    jog.lastStepTarget.reset();
    if (panel.CommandStack->Status.FeedRateOverride < 100)
        panel.setFeedRateOverride(100);
    jog.request = {true, axis, direction};

    const auto restoreOverride = restoreOperatorsOverride(panel);

    if (panel.IsJogging)
        return; // the running loop takes the request when its segment ends
    panel.IsJogging = true;

    const auto endOfLoop = qScopeGuard([this] {
        machine::setStopModeNone();
        if (panel.CommandStack->Status.IsMotionInProgress == 0)
            panel.IsJogging = false;
    });

    try {
        // The probe flag decides the stop masks: read it now, not from the last idle poll, and
        // without letting events in before the segment is under way.
        readStatusQuietly();
        while (jog.request.pending) {
            jog.request.pending = false;
            const int a = jog.request.axis;
            const int d = jog.request.direction;
            if (panel.CommandStack->Status.IsProbePinActivated == 0)
                panel.setStopMode({StopOnContact, StopOnContact, StopOnContact, 0, 0, 0});

            const int towardMaterial = panel.machineMotion().isSidewaysRightMount() ? +1 : -1;
            const double length =
                a == 2 || (a == 0 && panel.machineMotion().getSafeAxis() == 0 && d == towardMaterial)
                    ? JogSegmentShort
                    : JogSegment;
            TGCodeAxes block{};
            int32_t mask = 0;
            double speed = panel.JogVelocityPercentage / 100.0;
            if (a == JogController::AxisXY) {
                block[0] = d * length;
                block[1] = directionY * length;
                mask = AxesMaskXY;
                speed *= panel.drovoConfiguration.MaxVelocity[0];
            } else {
                block[a] = d * length;
                mask = 1 << a;
                speed *= a == 3 ? JogController::degreesPerSecond(panel.BasicConfiguration.MaxVelocity,
                                                                  panel.BasicConfiguration.AJogDiameter)
                                : panel.drovoConfiguration.MaxVelocity[a];
            }
            const TAxes from = panel.CommandStack->getPosition();
            DrovoLink::startAccelerationMasked(speed, block, mask, JogSegmentMode, DrovoLink::Retry::Once);
            panel.machineMotion().waitWhileMoving();

            if (panel.CommandStack->stopMovement) {
                // A stop came after any request still waiting: the operator let go of everything.
                jog.request.pending = false;
                break;
            }
            // A button or key still held carries on with the next segment; a segment cut short
            // (probe contact, a soft limit) must not be followed, or the bit would push on.
            const TAxes to = panel.CommandStack->getPosition();
            double moved = 0;
            for (int i = 0; i < 4; ++i)
                moved = std::max(moved, std::abs(to[i] - from[i]));
            const bool ranToEnd = std::abs(moved - length) < SegmentEndTolerance;
            if (!jog.request.pending && !jog.buttonUp && ranToEnd &&
                panel.CommandStack->Status.ErrorNumber == 0)
                jog.request = {true, a, d};
        }
    } catch (const HardStopException &) {
        panel.CommandStack->RequestHardStop();
    } catch (const SoftStopException &) {
        panel.CommandStack->HandleSoftStop();
    }
}

void Jogging::setStepJog(int axis, bool decrease, double step, bool decreaseY) {
    panel.machineMotion().CheckStepJog(axis, decrease ? -1 : +1);
    setStepCoordinates(axis, decrease, step, decreaseY);
}

void Jogging::setStepCoordinates(int axis, bool decrease, double step, bool decreaseY) {
    const auto restoreOverride = restoreOperatorsOverride(panel);

    try {
        if (axis != 3)
            step *= TKVX::ensureGlobal().UnitConversion;
        // Where the machine is now, not at the last idle poll; and a press that comes while the
        // previous step still runs adds to that step's end, so two presses make two steps.
        readStatusQuietly();
        TAxes base = panel.CommandStack->getPosition();
        if (panel.CommandStack->Status.IsMotionInProgress != 0 && jog.lastStepTarget)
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
        const double share = panel.JogVelocityPercentage / 100.0;
        const double speed =
            axis == 3 ? share * JogController::degreesPerSecond(panel.BasicConfiguration.MaxVelocity,
                                                                panel.BasicConfiguration.AJogDiameter)
                      : share * panel.drovoConfiguration.MaxVelocity[lastAxis];
        jog.lastStepTarget = TAxes{target[0], target[1], target[2], target[3]};
        DrovoLink::startAccelerationMasked(speed, target, mask, AbsoluteMode, DrovoLink::Retry::No);
        panel.RefreshStatusAndControls();
    } catch (const SoftStopException &) {
        panel.CommandStack->HandleSoftStop();
    }
}

void Jogging::StepMoveCheck(double &step) {
    const bool inches = TKVX::ensureGlobal().UnitSize == UsInches;
    const double high = inches ? 5.0 : 125.0;
    const double low = inches ? 0.001 : 0.03;
    step = std::clamp(step, low, high);
    jog.stepText = machine::shortestText(step);
    panel.notifyJogPanelChanged();
}

void Jogging::StepIncreaseButtonMouseDownTask() {
    setJogSpeed(JogSpeed::Step);
    double step = JogController::stepValue(jog.stepText) * 10;
    StepMoveCheck(step);
    double a = getDouble(jog.aStepText, QStringLiteral("0"));
    if (a < 346)
        a += 15;
    jog.aStepText = machine::shortestText(a);
    panel.notifyJogPanelChanged();
}

void Jogging::StepDecreaseButtonMouseDownTask() {
    setJogSpeed(JogSpeed::Step);
    double step = getDouble(jog.stepText, QStringLiteral("0")) * 0.1;
    StepMoveCheck(step);
    double a = getDouble(jog.aStepText, QStringLiteral("0"));
    if (a > 14)
        a -= 15;
    jog.aStepText = machine::shortestText(a);
    panel.notifyJogPanelChanged();
}

void Jogging::ChangeJogVelocityPercentage(int direction) {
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

void Jogging::JogMouseDownTask(JogButton button) {
    const JogController::ButtonRow &row = JogController::row(button);
    if (jog.speed == JogSpeed::Step) {
        const double step = JogController::stepValue(row.axis == 3 ? jog.aStepText : jog.stepText);
        setStepJog(row.axis, row.decrease, step, row.decreaseY);
    } else if (!panel.IsJogging) {
        StartJog(row.axis, row.direction, row.directionY);
    }
}

void Jogging::JogPress(JogButton button) {
    jog.buttonUp = false;
    panel.CommandStack->RunCommand([this, button] { JogMouseDownTask(button); });
    // A step is over when its task returns; nothing is held any more.
    if (jog.speed == JogSpeed::Step)
        jog.buttonUp = true;
    // Inside a task that waits (a run held at a tool change) the idle refresh stands aside: the
    // controls the jog switched off come back now.
    panel.RefreshStatusAndControls();
}

void Jogging::JogRelease() {
    jog.buttonUp = true;
    // Only a running jog is stopped: a stray release must not pause a job that runs meanwhile.
    if (jog.speed != JogSpeed::Step && panel.IsJogging)
        panel.CommandStack->RunCommand([this] { panel.CommandStack->RequestSoftStop(); });
}

void Jogging::stopJogIfActive() {
    jog.heldKeys.clear();
    jog.buttonUp = true;
    if (panel.IsJogging)
        panel.CommandStack->RunCommand([this] { panel.CommandStack->RequestSoftStop(); });
}
