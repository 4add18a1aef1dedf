/*
 * Declares the owner of the program's other windows: one unique_ptr per window, public so that
 * callers reach each window directly. Copying is deleted, so each window has a single owner.
 * Forward declarations are enough here because the pointers are destroyed only in the destructor
 * defined in the .cpp, where the full types are visible.
 */
#pragma once

// The program's other windows, each created once, in a fixed order, after the main window.
// Creating a window does not show it.

#include <memory>

class TControlPanelForm;
class TPasswordForm;
class TSetCoordinatesForm;
class TUpdateFirmwareForm;
class TPreferencesForm;
class TfrmScanPrompt;
class TfrmTouchPlateTest;
class TAdsForm;
class TReleaseNotesForm;
class TWaitingForm;
class TDiagnosticForm;
class TScanPanelForm;
class TJogPanelForm;
class TSetOffsetForm;
class TfrmVirtualTableAutoDialog;
class TfrmMaterialSize;
class TfrmGCodeVirtual;
class TfrmGCode4thAxis;
class TEditConfigurationForm;
class TDebugPanel;
class TfrmGCodeDisplay;
class TfrmGCode;

class ApplicationWindows {
public:
    explicit ApplicationWindows(TControlPanelForm *mainWindow);
    // Must stay defined out of line: an inline or defaulted destructor here would destroy
    // unique_ptrs to incomplete types.
    ~ApplicationWindows();
    ApplicationWindows(const ApplicationWindows &) = delete;
    ApplicationWindows &operator=(const ApplicationWindows &) = delete;

    // Declared in creation order, matching CreationOrder.
    std::unique_ptr<TPasswordForm> PasswordForm;
    std::unique_ptr<TSetCoordinatesForm> SetCoordinatesForm;
    std::unique_ptr<TUpdateFirmwareForm> UpdateFirmwareForm;
    std::unique_ptr<TPreferencesForm> PreferencesForm;
    std::unique_ptr<TfrmScanPrompt> ScanPrompt;
    std::unique_ptr<TfrmTouchPlateTest> TouchPlateTest;
    std::unique_ptr<TAdsForm> AdsForm;
    std::unique_ptr<TReleaseNotesForm> ReleaseNotesForm;
    std::unique_ptr<TWaitingForm> WaitingForm;
    std::unique_ptr<TDiagnosticForm> DiagnosticForm;
    std::unique_ptr<TScanPanelForm> ScanPanelForm;
    std::unique_ptr<TJogPanelForm> JogPanelForm;
    std::unique_ptr<TSetOffsetForm> SetOffsetForm;
    std::unique_ptr<TfrmVirtualTableAutoDialog> VirtualTableAutoDialog;
    std::unique_ptr<TfrmMaterialSize> MaterialSize;
    std::unique_ptr<TfrmGCodeVirtual> GCodeVirtual;
    std::unique_ptr<TfrmGCode4thAxis> GCode4thAxis;
    std::unique_ptr<TEditConfigurationForm> EditConfigurationForm;
    std::unique_ptr<TDebugPanel> DebugPanel;
    std::unique_ptr<TfrmGCodeDisplay> GCodeDisplay;
    std::unique_ptr<TfrmGCode> GCode;

    // Object names in creation order, for the record and for tests.
    static const char *const CreationOrder[21];
};
