// The hot key dispatch: which command a key stands for, in the table's fixed order, and the
// rules that keep a held key from repeating and a released key from leaving a jog running.

#include "panel/HotKeyCommands.h"

#include "panel/ControlPanelCommands.h"

#include "controller/ControlPanelView.h"
#include "core/CommandStack.h"
#include "settings/HotKeysRec.h"
#include "settings/PreferencesObject.h"
#include "settings/VirtualKeys.h"

#include <QLoggingCategory>
#include <array>

Q_DECLARE_LOGGING_CATEGORY(lcJog)

HotKeyCommands::HotKeyCommands(TControlPanelCommands &panel)
    : panel(panel) {}

HotKeyTable::State HotKeyCommands::hotKeyState() const {
    HotKeyTable::State state;
    state.jogging = panel.IsJogging;
    state.jogPanelShown = panel.jogging().jogPanelShown();
    state.aAxisOn = panel.AAxisOn;
    state.pauseCanContinue = panel.Preferences->PauseCanContinue;
    // While a load or a redraw answers events, the keys can do no more than the buttons.
    state.enables = panel.LoadInProgress || panel.jobLoader().redrawAnswering() ? panel.Enables & Connected
                                                                                : panel.Enables;
    return state;
}

void HotKeyCommands::runHotKeyCommand(HotKeyTable::Command command) {
    TCommandStack &stack = *panel.CommandStack;
    switch (command) {
    case HotKeyTable::Command::None:
        break;
    case HotKeyTable::Command::DetectTouchPlate:
        panel.DetectTouchPlateExecute(nullptr);
        break;
    case HotKeyTable::Command::DebugPanel:
        panel.view()->showDebugPanel();
        break;
    case HotKeyTable::Command::Diagnostics:
        panel.LoadDiagnostics();
        break;
    case HotKeyTable::Command::ScanTab:
        panel.view()->showScanTab();
        break;
    case HotKeyTable::Command::EditConfiguration:
        panel.EditConfiguration();
        break;
    case HotKeyTable::Command::EStop:
        panel.CncEStop();
        break;
    case HotKeyTable::Command::LoadGCode:
        stack.RunCommand([this] { panel.jobLoader().LoadGCodeButtonClickTask(); });
        break;
    case HotKeyTable::Command::RunFile:
        // The key does what the button does, with the button's checks of the transforms.
        panel.actRunFileExecute();
        break;
    case HotKeyTable::Command::Pause:
        stack.RunCommand([this] { panel.PerformPause(); });
        break;
    case HotKeyTable::Command::Continue:
        stack.RunCommand([this] { panel.ContinueButtonClickTask(); });
        break;
    case HotKeyTable::Command::IncreaseFro:
        stack.RunCommand([this] { panel.AdjustFeedRateOverrideInc(); });
        break;
    case HotKeyTable::Command::DecreaseFro:
        stack.RunCommand([this] { panel.AdjustFeedRateOverrideDec(); });
        break;
    // A new X or Y zero moves the job off the collected virtual points, as the buttons' do.
    case HotKeyTable::Command::XZero:
        panel.virtualTableSetup().untickVirtualTable();
        stack.RunCommand([this] { panel.machineMotion().ZeroXButtonClickTask(); });
        break;
    case HotKeyTable::Command::YZero:
        panel.virtualTableSetup().untickVirtualTable();
        stack.RunCommand([this] { panel.machineMotion().ZeroYButtonClickTask(); });
        break;
    case HotKeyTable::Command::ZZero:
        stack.RunCommand([this] { panel.machineMotion().ZeroZButtonClickTask(); });
        break;
    case HotKeyTable::Command::ClearXYZ:
        panel.virtualTableSetup().untickVirtualTable();
        stack.RunCommand([this] { panel.machineMotion().ZeroXYZButtonClickTask(); });
        break;
    case HotKeyTable::Command::JogSpeedUp:
        panel.jogging().ChangeJogVelocityPercentage(+1);
        break;
    case HotKeyTable::Command::JogSpeedDown:
        panel.jogging().ChangeJogVelocityPercentage(-1);
        break;
    case HotKeyTable::Command::StepIncrease:
        stack.RunCommand([this] { panel.jogging().StepIncreaseButtonMouseDownTask(); });
        break;
    case HotKeyTable::Command::StepDecrease:
        stack.RunCommand([this] { panel.jogging().StepDecreaseButtonMouseDownTask(); });
        break;
    case HotKeyTable::Command::MoveToZero:
        stack.RunCommand([this] { panel.machineMotion().MoveToZeroButtonClickTask(); });
        break;
    default:
        if (const auto button = HotKeyTable::jogButtonOf(command))
            panel.jogging().JogPress(*button);
        break;
    }
}

bool HotKeyCommands::CheckShortCut(int32_t key, int32_t shift, bool autoRepeat) {
    key &= 0xFF;
    const int32_t shortCut = key == 0 ? 0 : key | (shift & VirtualKeys::ModifierBits);
    const THotKeysRec &keys = panel.Preferences->HotKeysInfo;
    if (key != 0 && !autoRepeat && !panel.jogging().jog.heldKeys.contains(key))
        panel.jogging().jog.heldKeys.append(key);

    // A key-up that went somewhere else: the jog it started must not go on.
    if (HotKeyTable::isJogKey(shortCut, keys) && !panel.jogging().jog.heldKeys.contains(key) &&
        panel.IsJogging) {
        panel.CommandStack->RunCommand([this] { panel.CommandStack->RequestSoftStop(); });
        return true;
    }
    // A held key repeats its key-down; the command it started must not start again.
    if (autoRepeat || key == 0)
        return true;

    const HotKeyTable::Decision decision = HotKeyTable::decide(shortCut, hotKeyState(), keys);
    runHotKeyCommand(decision.command);
    if (HotKeyTable::jogButtonOf(decision.command) && decision.handled && panel.IsJogging &&
        !panel.jogging().jog.heldKeys.contains(key))
        panel.CommandStack->RunCommand([this] { panel.CommandStack->RequestSoftStop(); });
    return decision.handled;
}

bool HotKeyCommands::CheckKeyDown(int32_t key, int32_t shift) {
    const int32_t shortCut = (key & 0xFF) | (shift & VirtualKeys::ModifierBits);
    // Arrow keys must not move the focus between the panel's controls while they jog.
    return panel.jogging().jogPanelShown() && HotKeyTable::isJogKey(shortCut, panel.Preferences->HotKeysInfo);
}

bool HotKeyCommands::CheckKeyUp(int32_t key, int32_t shift, bool autoRepeat) {
    // Auto-repeat sends a release before each repeated press; the key is still held.
    if (autoRepeat)
        return CheckKeyDown(key, shift);
    panel.jogging().jog.heldKeys.removeAll(key & 0xFF);
    if (panel.IsJogging) {
        panel.jogging().jog.buttonUp = true;
        panel.CommandStack->RunCommand([this] { panel.CommandStack->RequestSoftStop(); });
    }
    return CheckKeyDown(key, shift);
}
