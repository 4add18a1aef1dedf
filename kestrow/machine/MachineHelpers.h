#pragma once

// Small pieces the positioning, offset and probing code share: the main window's mode check
// boxes found by name, the library calls with their one retry, and the operator texts.

#include "core/GlobalObjects.h"

#include <QString>

#include <cstdint>

class QCheckBox;
class TControlPanelForm;

namespace machine {

// Object names of the main window's check boxes that switch the virtual table and the A axis.
inline const QString VirtualViewBox = QStringLiteral("ckVirtualView");
inline const QString FourthAxisBox = QStringLiteral("ckEnable4Axis");

inline const QString ConnectionLostText = QStringLiteral(
    "The connection to the controller was lost, so the move was ended. Please check CNC Pikora power and USB cable.");

QCheckBox *formCheckBox(const TControlPanelForm *form, const QString &name);
// Visible (as far as its window goes) and selected.
bool checkBoxOn(const TControlPanelForm *form, const QString &name);
TGCodeAxes block(const TAxes &axes);
void setStopModeNone();
void setFeedRateOverride(int32_t percent);
// Shortest decimal text that reads back to the same value, with the user's decimal separator.
QString shortestText(double value);

} // namespace machine
