#pragma once

// The state jogging keeps between presses, which the program added around the controller
// object's own fields (IsJogging, JogVelocityPercentage, JogExtensionTimer): the one held
// request, the step sizes as the panel shows them, the keys held down, the end of the last step,
// the speed choice and the jog panel. Plus the fixed tables and conversions of the jog loop.

#include "core/GlobalObjects.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>

// The jog panel's buttons, and the hot keys that stand for them.
enum class JogButton {
    XPos,
    XNeg,
    YPos,
    YNeg,
    ZPos,
    ZNeg,
    APos,
    ANeg,
    XYPosPos,
    XYPosNeg,
    XYNegPos,
    XYNegNeg
};
// The jog panel's speed choice; CheckStepJog turns it into a percentage.
enum class JogSpeed { None, Fast, Medium, Step, Slow };

class JogController {
public:
    static constexpr int AxisXY = 10; // the diagonal: X and Y together

    // One held request: a press made while a jog runs waits here for the running loop.
    struct Request {
        bool pending = false;
        int axis = 0;
        int direction = 0;
    };
    // What one jog button means for the loop and for a step.
    struct ButtonRow {
        int axis;
        bool decrease;
        bool decreaseY;
        int direction;
        int directionY;
    };

    Request request;
    JogSpeed speed = JogSpeed::Medium;
    // The jog panel's step edits: the panel shows them, the step tasks read and write them.
    QString stepText = QStringLiteral("0.10");
    QString aStepText = QStringLiteral("45.0");
    bool buttonUp = true;
    // Where the last step move goes, so a press during that move adds to it.
    std::optional<TAxes> lastStepTarget;
    // Virtual-key codes held down, as the key events told them.
    QList<int32_t> heldKeys;
    // The jog panel, for "is the jog panel shown"; the panel sets and clears it.
    QPointer<QObject> panel;

    bool panelShown() const;

    static const ButtonRow &row(JogButton button);
    // A typed step in the program's own number format; text that is no number raises NumberFormatError.
    static double stepValue(const QString &text);
    static double degreesPerSecond(double millimetresPerSecond, double jogDiameter);
};
