#pragma once

// Scanning a surface with the probe into an STL file, with the scan panel's boxes as its settings.

#include "machine/ScanSettings.h"

#include <QString>

class ControlPanelContext;
class QObject;
class ScanPanelView;

class SurfaceScan {
public:
    explicit SurfaceScan(ControlPanelContext &panel);

    // The scan panel registers itself while it lives; without one the scan reads the preferences.
    void setScanPanel(ScanPanelView *panel) { m_scanPanel = panel; }
    ScanPanelView *scanPanel() const { return m_scanPanel; }
    // The scan panel's "Start Scan": keeps its boxes in the preferences, then scans as a task.
    void StartScanClick(QObject *sender);
    void ScanTask();
    // The scan panel's six boxes as typed, or the stored settings in their place.
    ScanTexts currentScanTexts() const;
    // The STL file the last scan saved; empty until one was.
    QString lastScanFile;
    bool CancelScan = false;

private:
    ControlPanelContext &panel;
    ScanPanelView *m_scanPanel = nullptr;
};
