#pragma once

// What the scan task reads and shows on the scan panel: the six boxes as typed, their unit labels,
// the progress of a scan and the picture of its result. The panel window implements it and
// registers with the controller object, so the task runs (and is tested) without a window.

#include "machine/ScanSettings.h"

#include <QString>

class ScanPanelView {
public:
    virtual ~ScanPanelView() = default;

    virtual QString scanText(ScanField field) const = 0;
    virtual void setScanText(ScanField field, const QString &text) = 0;
    // " in" or " mm" for the five lengths, the same with "/min" for the velocity.
    virtual void setScanUnits(const QString &lengthUnit, const QString &velocityUnit) = 0;
    // Whether the scan tab shows the panel: its controls follow the enables only then.
    virtual bool scanPanelShown() const = 0;
    virtual void applyScanEnable(bool enabled) = 0;
    // One line while a scan runs; empty when none does.
    virtual void showScanProgress(const QString &text) = 0;
    // A scan was saved to `stlPath`: the panel draws the surface it holds. An empty path: a new
    // scan began, and the picture of the last one must not pass for it.
    virtual void showScanResult(const QString &stlPath) = 0;
};
