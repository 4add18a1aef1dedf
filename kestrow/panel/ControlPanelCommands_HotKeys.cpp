// The hot key dispatch: which command a key stands for, in the table's fixed order, and the
// rules that keep a held key from repeating and a released key from leaving a jog running.

#include "panel/ControlPanelCommands.h"

#include "controller/ControlPanelView.h"
#include "core/CommandStack.h"
#include "settings/HotKeysRec.h"
#include "settings/PreferencesObject.h"
#include "settings/VirtualKeys.h"

#include <QLoggingCategory>

#include <array>

Q_DECLARE_LOGGING_CATEGORY(lcJog)

HotKeyTable::State TControlPanelCommands::hotKeyState() const {
    HotKeyTable::State state;
    state.jogging = IsJogging;
    state.jogPanelShown = m_jogging.jogPanelShown();
    state.aAxisOn = AAxisOn;
    state.pauseCanContinue = Preferences->PauseCanContinue;
    // While a load or a redraw answers events, the keys can do no more than the buttons.
    state.enables = LoadInProgress || m_jobLoader.redrawAnswering() ? Enables & Connected : Enables;
    return state;
}

void TControlPanelCommands::runHotKeyCommand(HotKeyTable::Command command) {
    TCommandStack &stack = *CommandStack;
    switch (command) {
    case HotKeyTable::Command::None:
        break;
    case HotKeyTable::Command::DetectTouchPlate:
        DetectTouchPlateExecute(nullptr);
        break;
    case HotKeyTable::Command::DebugPanel:
        if (view())
            view()->showDebugPanel();
        break;
    case HotKeyTable::Command::Diagnostics:
        LoadDiagnostics();
        break;
    case HotKeyTable::Command::ScanTab:
        if (view())
            view()->showScanTab();
        break;
    case HotKeyTable::Command::EditConfiguration:
        EditConfiguration();
        break;
    case HotKeyTable::Command::EStop:
        CncEStop();
        break;
    case HotKeyTable::Command::LoadGCode:
        stack.RunCommand([this] { LoadGCodeButtonClickTask(); });
        break;
    case HotKeyTable::Command::RunFile:
        // The key does what the button does, with the button's checks of the transforms.
        actRunFileExecute();
        break;
    case HotKeyTable::Command::Pause:
        stack.RunCommand([this] { PerformPause(); });
        break;
    case HotKeyTable::Command::Continue:
        stack.RunCommand([this] { ContinueButtonClickTask(); });
        break;
    case HotKeyTable::Command::IncreaseFro:
        stack.RunCommand([this] { AdjustFeedRateOverrideInc(); });
        break;
    case HotKeyTable::Command::DecreaseFro:
        stack.RunCommand([this] { AdjustFeedRateOverrideDec(); });
        break;
    // A new X or Y zero moves the job off the collected virtual points, as the buttons' do.
    case HotKeyTable::Command::XZero:
        virtualTableSetup().untickVirtualTable();
        stack.RunCommand([this] { machineMotion().ZeroXButtonClickTask(); });
        break;
    case HotKeyTable::Command::YZero:
        virtualTableSetup().untickVirtualTable();
        stack.RunCommand([this] { machineMotion().ZeroYButtonClickTask(); });
        break;
    case HotKeyTable::Command::ZZero:
        stack.RunCommand([this] { machineMotion().ZeroZButtonClickTask(); });
        break;
    case HotKeyTable::Command::ClearXYZ:
        virtualTableSetup().untickVirtualTable();
        stack.RunCommand([this] { machineMotion().ZeroXYZButtonClickTask(); });
        break;
    case HotKeyTable::Command::JogSpeedUp:
        jogging().ChangeJogVelocityPercentage(+1);
        break;
    case HotKeyTable::Command::JogSpeedDown:
        jogging().ChangeJogVelocityPercentage(-1);
        break;
    case HotKeyTable::Command::StepIncrease:
        stack.RunCommand([this] { jogging().StepIncreaseButtonMouseDownTask(); });
        break;
    case HotKeyTable::Command::StepDecrease:
        stack.RunCommand([this] { jogging().StepDecreaseButtonMouseDownTask(); });
        break;
    case HotKeyTable::Command::MoveToZero:
        stack.RunCommand([this] { MoveToZeroButtonClickTask(); });
        break;
    default:
        if (const auto button = HotKeyTable::jogButtonOf(command))
            JogPress(*button);
        break;
    }
}

bool TControlPanelCommands::CheckShortCut(int32_t key, int32_t shift, bool autoRepeat) {
    key &= 0xFF;
    const int32_t shortCut = key == 0 ? 0 : key | (shift & VirtualKeys::ModifierBits);
    const THotKeysRec &keys = Preferences->HotKeysInfo;
    if (key != 0 && !autoRepeat && !jogging().jog.heldKeys.contains(key))
        jogging().jog.heldKeys.append(key);

    // A key-up that went somewhere else: the jog it started must not go on.
    if (HotKeyTable::isJogKey(shortCut, keys) && !jogging().jog.heldKeys.contains(key) && IsJogging) {
        CommandStack->RunCommand([this] { CommandStack->RequestSoftStop(); });
        return true;
    }
    // A held key repeats its key-down; the command it started must not start again.
    if (autoRepeat || key == 0)
        return true;

    const HotKeyTable::Decision decision = HotKeyTable::decide(shortCut, hotKeyState(), keys);
    runHotKeyCommand(decision.command);
    if (HotKeyTable::jogButtonOf(decision.command) && decision.handled && IsJogging &&
        !jogging().jog.heldKeys.contains(key))
        CommandStack->RunCommand([this] { CommandStack->RequestSoftStop(); });
    return decision.handled;
}

bool TControlPanelCommands::CheckKeyDown(int32_t key, int32_t shift) {
    const int32_t shortCut = (key & 0xFF) | (shift & VirtualKeys::ModifierBits);
    // Arrow keys must not move the focus between the panel's controls while they jog.
    return jogging().jogPanelShown() && HotKeyTable::isJogKey(shortCut, Preferences->HotKeysInfo);
}

bool TControlPanelCommands::CheckKeyUp(int32_t key, int32_t shift, bool autoRepeat) {
    // Auto-repeat sends a release before each repeated press; the key is still held.
    if (autoRepeat)
        return CheckKeyDown(key, shift);
    jogging().jog.heldKeys.removeAll(key & 0xFF);
    if (IsJogging) {
        jogging().jog.buttonUp = true;
        CommandStack->RunCommand([this] { CommandStack->RequestSoftStop(); });
    }
    return CheckKeyDown(key, shift);
}
