#pragma once

// Jogging from the jog panel's buttons and the keyboard: continuous jogs while a button or key is
// held, steps of the chosen size, and the speed choice. The state it keeps is in `jog`.

#include "machine/JogController.h"

class ControlPanelContext;

class Jogging {
public:
    explicit Jogging(ControlPanelContext &panel);

    JogController jog;

    void StartJog(int axis, int direction, int directionY);
    void setStepJog(int axis, bool decrease, double step, bool decreaseY);
    void setStepCoordinates(int axis, bool decrease, double step, bool decreaseY);
    void StepIncreaseButtonMouseDownTask();
    void StepDecreaseButtonMouseDownTask();
    void StepMoveCheck(double &step);
    void ChangeJogVelocityPercentage(int direction);
    void setJogSpeed(JogSpeed speed);
    void JogMouseDownTask(JogButton button);
    // A jog button or key goes down / comes up: the task as a command-stack task, then the stop.
    void JogPress(JogButton button);
    void JogRelease();
    // The key or button that holds a jog can no longer be seen coming up (focus lost, a modal
    // window, the window minimised): stop as a release would.
    void stopJogIfActive();
    bool jogPanelShown() const;

private:
    ControlPanelContext &panel;
};
