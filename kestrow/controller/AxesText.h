#pragma once

// Reads back the axes texts the program stores ("X=1.5 Y=-2 Z=0.25 A=90"), whatever decimal mark
// the regional setting of the day that wrote them used.

#include "core/GlobalObjects.h"

#include <QString>

#include <optional>

// Empty when the text holds no X, Y and Z; a missing A reads as 0 (it is written only when not 0).
std::optional<TAxes> parseAxesText(const QString &text);
