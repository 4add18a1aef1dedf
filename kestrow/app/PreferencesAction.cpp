/*
 * Opens the shared preferences form over the controller's preferences object, then brings the
 * global unit, the controller's units and the G-code preview in line with what was saved. An
 * editor is built with hooks that reach back into the controller and the main window. The form is
 * attached to that editor for one modal run and detached straight after. The grid spacing and unit
 * are noted before the dialog, so the preview is redrawn only when they or the display colour
 * changed.
 */
#include "app/PreferencesAction.h"

#include "app/ApplicationWindows.h"
#include "app/ControlPanelForm.h"
#include "panel/ControlPanelCommands.h"
#include "core/CommandStack.h"
#include "core/Dialogs.h"
#include "gcode/GCodeDisplayDockable.h"
#include "gcode/KVX.h"
#include "app/JogPanelForm.h"
#include "machine/MachineHelpers.h"
#include "settings/PreferencesEditor.h"
#include "settings/PreferencesForm.h"
#include "settings/PreferencesObject.h"

#include <QLineEdit>

void showPreferences(TControlPanelForm &window) {
    TControlPanelCommands *commands = window.commands();
    ApplicationWindows *windows = window.windows();
    // With no controller, no window set or no shared form there is nothing to show, and the call
    // returns without a message.
    if (commands == nullptr || windows == nullptr || !windows->PreferencesForm)
        return;
    // Units, heights and offsets change what a running job or a probe does next: only when idle.
    if (commands->operationUnderWay()) {
        Dialogs::instance().tell(
            QStringLiteral("The preferences can be changed when the machine is idle: a job "
                           "or another operation is under way."),
            QString::fromLatin1(PreferencesEditor::Title), DialogKind::Information);
        return;
    }
    TPreferencesObject &preferences = commands->getPreferences();
    // Noted before the dialog edits `preferences` in place, and compared with the saved values
    // once it closes.
    const double gridBefore = preferences.GridLineSpacing;
    const TUnitSize unitBefore = preferences.DefaultUnit;

    PreferencesEditor::Hooks hooks;
    hooks.promptToLoadFile = [commands] { commands->PromptToLoadFile = true; };
    hooks.showJogSteps = [commands, windows](double linearStep, double aStep) {
        // The A step text is kept on the controller whether or not the jog panel window exists,
        // and the panel's boxes are filled only when it does.
        commands->jogging().jog.aStepText = machine::shortestText(aStep);
        if (TJogPanelForm *jog = windows->JogPanelForm.get()) {
            jog->edtStep()->setText(machine::shortestText(linearStep));
            jog->edtAAxisStep()->setText(commands->jogging().jog.aStepText);
        }
    };
    hooks.updateBorders = [commands] { commands->virtualTableSetup().updateBorders(); };
    hooks.loadReadings = [commands] { return commands->virtualTableSetup().LoadVirtualReadings(); };
    hooks.currentMesh = [commands] { return commands->Triangles.VirtualAxes(); };
    hooks.virtualOff = [&window] { window.clearVirtualView(); };
    hooks.readingsFile = commands->virtualTableSetup().virtualPointsFile();
    PreferencesEditor editor(preferences, std::move(hooks));

    TPreferencesForm::WindowHooks windowHooks;
    windowHooks.aAxisShown = [&window] { return window.aAxisSwitchShown(); };
    windowHooks.markDisplayColorChanged = [&window](bool changed) { window.DisplayColorChanged = changed; };
    windowHooks.resetLayout = [&window] { window.resetCPPosition(); };
    windowHooks.owner = &window;
    TPreferencesForm &form = *windows->PreferencesForm;
    // The form outlives this call, so it is detached after exec and keeps no pointer to the local
    // editor or to hooks that capture `window` by reference.
    form.attach(&editor, std::move(windowHooks));
    form.exec();
    form.attach(nullptr, {});

    // These run after every dialog, whatever its outcome.
    TKVX::ensureGlobal().UnitSize = preferences.DefaultUnit;
    commands->UpdateUnits();
    // The grid is drawn at the stored spacing in the stored unit: either changing moves the lines.
    const bool gridMoved = preferences.GridLineSpacing != gridBefore || preferences.DefaultUnit != unitBefore;
    // A redraw needs a loaded file and an open display. For example, the spacing stays 10 but the
    // unit changes from mm to inch: the lines still move.
    if ((window.DisplayColorChanged || gridMoved) && windows->GCodeDisplay && window.fileIsLoaded())
        windows->GCodeDisplay->FastDisplay();
    // The form's hook sets this flag during the dialog, so it is cleared here and the next call
    // starts from false.
    window.DisplayColorChanged = false;
}
