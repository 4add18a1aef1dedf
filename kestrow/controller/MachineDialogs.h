#pragma once

// The small windows the positioning and probing operations need from the operator: the four-number
// coordinate and offset dialogs, the touch plate test, the material size and the scan probe test. Injected
// into the controller object, so the operations never open a window themselves and tests answer them
// directly.

#include <QString>

#include <array>
#include <optional>

class ControlPanelContext;

enum class TouchPlateAnswer { Cancel, Yes, No };

class MachineDialogs {
public:
    virtual ~MachineDialogs() = default;

    // X, Y, Z in the display unit, A in degrees, as texts; the answer is what the operator typed.
    struct AxesQuestion {
        std::array<QString, 4> values;
        QString linearUnit; // "inches" or "millimeters"
        bool aAxisRow = false;
    };
    using AxesAnswer = std::optional<std::array<QString, 4>>;

    // std::nullopt when the operator cancels.
    virtual AxesAnswer askOffset(const AxesQuestion &question) = 0;
    virtual AxesAnswer askCoordinates(const AxesQuestion &question) = 0;
    // The touch plate test window: it watches the probe and may move the router through `commands`
    // while it is open; the answer says whether the plate lies between bit and material.
    virtual TouchPlateAnswer testTouchPlate(ControlPanelContext &commands) = 0;
    // Width, length and height as texts; std::nullopt when closed without OK.
    virtual std::optional<std::array<QString, 3>> askMaterialSize(const std::array<QString, 3> &values) = 0;
    // The line (from 1) to run a job from, 1 .. lineCount, offered at `suggested`; std::nullopt
    // when cancelled.
    virtual std::optional<int> askRunFromLine(int lineCount, int suggested) = 0;

    // The "Scan Probe Test" window, shown without blocking: the scan waits while it shows. The scan
    // closes it once the probe reads activated; its "Cancel Scan" sets `commands.CancelScan` and
    // closes it. A program without windows cannot confirm a probe: the scan is then cancelled.
    virtual void showScanPrompt(ControlPanelContext &commands);
    virtual bool scanPromptShowing() const { return false; }
    virtual void closeScanPrompt() {}
};
