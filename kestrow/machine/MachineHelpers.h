#pragma once

// Small pieces the positioning, offset and probing code share: the library calls with their one
// retry, and the operator texts.

#include "core/GlobalObjects.h"

#include <QString>

#include <cstdint>

namespace machine {

inline const QString ConnectionLostText =
    QStringLiteral("The connection to the controller was lost, so the move was ended. Please check CNC "
                   "Pikora power and USB cable.");

TGCodeAxes block(const TAxes &axes);
void setStopModeNone();
void setFeedRateOverride(int32_t percent);
// Shortest decimal text that reads back to the same value, with the user's decimal separator.
QString shortestText(double value);
// The title of the machine operations' message boxes: the program's name.
QString applicationTitle();

} // namespace machine
