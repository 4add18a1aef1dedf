#pragma once

// Applying a change between inches and millimetres (TControlPanelCommands.UpdateUnits): the
// shared TKVX's conversion follows its UnitSize, and an open scan panel's lengths keep their
// physical size while their unit changes. The caller shows the returned texts.

#include <QString>

class TKVX;

// The scan panel's six number fields as typed.
struct ScanPanelValues {
    QString limitX, limitY, limitZ;
    QString stepSizeX, stepSizeY;
    QString velocity;
};

struct UnitsDisplay {
    QString statusText;     // "INCHES" or "MILLIMETERS": the status bar and the unit label
    bool isDisplayInInches; // TControlPanelCommands.IsDisplayInInches
    QString displayUnits;   // " in" or " mm": DisplayUnits and the scan panel's length labels
    QString velocityUnits;  // DisplayUnits + "/min": the scan panel's velocity label
};

// Call after setting kvx.UnitSize. `scanPanel` is null when the panel is not open; otherwise its
// values are converted in place. Throws NumberFormatError when a scan field holds no number.
UnitsDisplay UpdateUnits(TKVX &kvx, ScanPanelValues *scanPanel);
