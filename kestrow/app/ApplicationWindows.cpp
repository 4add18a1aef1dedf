/*
 * Creates the program's other windows in the order CreationOrder lists and destroys them in
 * reverse. Windows that act on the machine receive the main window's command object. Two G-code
 * editors get pointers to line lists held inside that object, so their edits land in those lists
 * directly. The main window and its commands must therefore exist before this object is built.
 */
#include "app/ApplicationWindows.h"

#include "app/AdsForm.h"
#include "app/ControlPanelForm.h"
#include "app/HelpMenus.h"
#include "app/ReleaseNotesForm.h"
#include "app/DebugPanel.h"
#include "diagnostics/DiagnosticForm.h"
#include "gcode/GCodeDisplayDockable.h"
#include "gcode/GCodeDockable.h"
#include "job/WaitingForm.h"
#include "app/JogPanelForm.h"
#include "machine/MaterialSize.h"
#include "app/ScanPanelForm.h"
#include "machine/ScanPrompt.h"
#include "machine/SetCoordinatesForm.h"
#include "machine/SetOffsetForm.h"
#include "machine/TouchPlateTest.h"
#include "app/VirtualTableAutoDialog.h"
#include "settings/EditConfigurationForm.h"
#include "settings/PasswordForm.h"
#include "settings/PreferencesForm.h"
#include "settings/UpdateFirmwareForm.h"
#include "transforms/GCode4thAxis.h"
#include "transforms/GCodeVirtual.h"

// Kept in the same order as the constructor's statements. A new window needs an entry here, a
// member, a creation statement and a matching reset, and the array size must change with them.
const char *const ApplicationWindows::CreationOrder[21] = {
    "TPasswordForm",
    "TSetCoordinatesForm",
    "TUpdateFirmwareForm",
    "TPreferencesForm",
    "TfrmScanPrompt",
    "TfrmTouchPlateTest",
    "TAdsForm",
    "TReleaseNotesForm",
    "TWaitingForm",
    "TDiagnosticForm",
    "TScanPanelForm",
    "TJogPanelForm",
    "TSetOffsetForm",
    "TfrmVirtualTableAutoDialog",
    "TfrmMaterialSize",
    "TfrmGCodeVirtual",
    "TfrmGCode4thAxis",
    "TEditConfigurationForm",
    "TDebugPanel",
    "TfrmGCodeDisplay",
    "TfrmGCode",
};

// mainWindow and its commands() are dereferenced at once, so neither may be null.
ApplicationWindows::ApplicationWindows(TControlPanelForm *mainWindow) {
    // None is parented to the main window: this object owns them. Windows that act on the machine
    // work through the controller object the main window holds.
    TControlPanelCommands &commands = *mainWindow->commands();
    PasswordForm = std::make_unique<TPasswordForm>();
    SetCoordinatesForm = std::make_unique<TSetCoordinatesForm>();
    UpdateFirmwareForm = std::make_unique<TUpdateFirmwareForm>();
    PreferencesForm = std::make_unique<TPreferencesForm>();
    ScanPrompt = std::make_unique<TfrmScanPrompt>();
    TouchPlateTest = std::make_unique<TfrmTouchPlateTest>(commands);
    AdsForm = std::make_unique<TAdsForm>();
    ReleaseNotesForm = std::make_unique<TReleaseNotesForm>();
    WaitingForm = std::make_unique<TWaitingForm>();
    // Besides the commands, the diagnostic window is given the web client held by the main
    // window's help menus.
    DiagnosticForm = std::make_unique<TDiagnosticForm>(commands, mainWindow->helpMenus()->webClient());
    ScanPanelForm = std::make_unique<TScanPanelForm>(commands);
    JogPanelForm = std::make_unique<TJogPanelForm>(commands);
    SetOffsetForm = std::make_unique<TSetOffsetForm>();
    VirtualTableAutoDialog = std::make_unique<TfrmVirtualTableAutoDialog>();
    // This dialog takes the commands through attach after construction rather than through its
    // constructor.
    VirtualTableAutoDialog->attach(commands);
    MaterialSize = std::make_unique<TfrmMaterialSize>();
    GCodeVirtual = std::make_unique<TfrmGCodeVirtual>();
    // Passes the address of the list, not a copy.
    GCodeVirtual->setLines(&commands.virtualTableSetup().virtualLines);
    GCode4thAxis = std::make_unique<TfrmGCode4thAxis>();
    GCode4thAxis->setLines(&commands.rotaryAxis().aAxisLines);
    EditConfigurationForm = std::make_unique<TEditConfigurationForm>();
    DebugPanel = std::make_unique<TDebugPanel>();
    GCodeDisplay = std::make_unique<TfrmGCodeDisplay>();
    GCode = std::make_unique<TfrmGCode>();
}

// Reverse order of creation, so windows that refer to earlier ones go first.
ApplicationWindows::~ApplicationWindows() {
    // By default the members would also go in reverse declaration order; the explicit resets keep
    // this order even if the declarations are rearranged.
    GCode.reset();
    GCodeDisplay.reset();
    DebugPanel.reset();
    EditConfigurationForm.reset();
    GCode4thAxis.reset();
    GCodeVirtual.reset();
    MaterialSize.reset();
    VirtualTableAutoDialog.reset();
    SetOffsetForm.reset();
    JogPanelForm.reset();
    ScanPanelForm.reset();
    DiagnosticForm.reset();
    WaitingForm.reset();
    ReleaseNotesForm.reset();
    AdsForm.reset();
    TouchPlateTest.reset();
    ScanPrompt.reset();
    PreferencesForm.reset();
    UpdateFirmwareForm.reset();
    SetCoordinatesForm.reset();
    PasswordForm.reset();
}
