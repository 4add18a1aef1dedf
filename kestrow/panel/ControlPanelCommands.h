#pragma once

// The control panel: one per process, reachable from every window. It builds the features and
// keeps the entry points the windows and the keyboard use; each feature owns its own state:
//   MachineMotion      moves with clearance, waits on motion, the work zero and the job's offset
//   TouchPlateProbe    the touch plate's test, probing moves, zero and centre from a probe
//   Jogging            jogs and steps from the jog panel and the keyboard (its state in `jog`)
//   SurfaceScan        the probe scan to STL
//   VirtualTableSetup  the five points, their mesh, their collection and "vTemp.tap"
//   RotaryAxis         the lathe's ends and "wTemp.tap"
//   JobFrame           tracing the job's extents
//   JobLoader          loading a job; its LoadedJob answers what a run hands to the controller
//   JobResume          the journal, resuming, running from a line
//   JobRun             one run, from the Run click to its end (made for each run)
//   HotKeyCommands     what each hot key does
// The control panel itself connects, refreshes the status and the controls, and answers the
// run's buttons (pause, continue, stop, e-stop, feed rate).

#include "controller/ControlPanelContext.h"
#include "controller/Enables.h"
#include "controller/RunDisplayThrottle.h"
#include "job/JobLoader.h"
#include "job/JobResume.h"
#include "job/RunRecord.h"
#include "machine/HotKeyTable.h"
#include "machine/JobFrame.h"
#include "machine/Jogging.h"
#include "machine/MachineMotion.h"
#include "machine/RotaryAxis.h"
#include "machine/SurfaceScan.h"
#include "machine/TouchPlateProbe.h"
#include "machine/VirtualTableSetup.h"
#include "panel/HotKeyCommands.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <memory>

class TControlPanelCommands final : public QObject, public ControlPanelContext {
    Q_OBJECT
public:
    // Runs the start-up connection loop; check quitApplication afterwards. Without a view the
    // object shows nothing; without machine dialogs an operation that needs one raises an error.
    explicit TControlPanelCommands(Environment environment, ControlPanelView *view = nullptr,
                                   std::unique_ptr<MachineDialogs> machineDialogs = nullptr);
    ~TControlPanelCommands() override;

    static TControlPanelCommands *instance();

    // ---- the features ----
    MachineMotion &machineMotion() override { return m_machineMotion; }
    TouchPlateProbe &touchPlate() override { return m_touchPlate; }
    SurfaceScan &surfaceScan() override { return m_surfaceScan; }
    Jogging &jogging() override { return m_jogging; }
    VirtualTableSetup &virtualTableSetup() override { return m_virtualTableSetup; }
    RotaryAxis &rotaryAxis() override { return m_rotaryAxis; }
    JobFrame &jobFrame() override { return m_jobFrame; }
    JobLoader &jobLoader() override { return m_jobLoader; }
    JobResume &jobResume() override { return m_jobResume; }
    QObject &eventReceiver() override { return *this; }

    // The running job's clock, text and start line, shared by the run and the status refresh.
    RunRecord runRecord;
    // How often the running job's position, status text, running line and crosshair are redrawn.
    RunDisplayThrottle positionThrottle{RunDisplayThrottle::PositionInterval};
    RunDisplayThrottle runningLineThrottle{RunDisplayThrottle::RunningLineInterval};

    // Applies the shared unit object's unit to every place that shows one.
    void UpdateUnits() override;

    // ---- connection ----
    void ConnectAndSetConfiguration(bool configUpdate) override;
    void ConnectAndGetStatus() { ConnectAndSetConfiguration(false); }
    void LoadBasicConfig();
    void setDrovoConfig() override;
    TModelKind WhatModelKind() const override;
    QString configurationFilePath() const;

    // ---- command line ----
    void ParamCheck(const QStringList &arguments);
    void setParamFileToLoad(const QString &text) { ParamFileToLoad = text; }
    void setLoadScriptPrompt(bool flag) { LoadScriptPrompt = flag; }

    // ---- the window's entry points, each handled by its feature ----
    void LoadGCodeButtonClickTask() { m_jobLoader.LoadGCodeButtonClickTask(); }
    void LoadGCodeFile(const QString &pathWithName) { m_jobLoader.LoadGCodeFile(pathWithName); }
    void HandOff(const QString &path) { m_jobLoader.HandOff(path); }
    void LoadGCodeTask(QString path) override { m_jobLoader.LoadGCodeTask(std::move(path)); }
    void setRunFile(const QString &file) override { m_jobLoader.setRunFile(file); }
    void passProgress(int linesDone, int linesTotal) override {
        m_jobLoader.passProgress(linesDone, linesTotal);
    }
    void passEnded() override { m_jobLoader.passEnded(); }
    void keepAnsweringDuringLoad() override { m_jobLoader.keepAnsweringDuringLoad(); }
    void MoveToPosition(const TAxes &target) { m_machineMotion.MoveToPosition(target); }
    void MoveToZeroButtonClickTask() { m_machineMotion.MoveToZeroButtonClickTask(); }
    void setPosition(const TAxes &position) { m_machineMotion.setPosition(position); }
    void setOffset(const TAxes &offset) { m_machineMotion.setOffset(offset); }
    void setCoordinatesButtonClickTask() { m_machineMotion.setCoordinatesButtonClickTask(); }
    void JogPress(JogButton button) { m_jogging.JogPress(button); }
    void JogRelease() { m_jogging.JogRelease(); }
    void setJogSpeed(JogSpeed speed) { m_jogging.setJogSpeed(speed); }
    void VirtualViewClick() { m_virtualTableSetup.VirtualViewClick(); }
    void AAxisClick() { m_rotaryAxis.AAxisClick(); }
    void StartScanClick(QObject *sender) { m_surfaceScan.StartScanClick(sender); }
    void RunFromLineClick() { m_jobResume.RunFromLineClick(); }
    // The tool-change prompt's "Touch off new tool": a task over the job's zero, probing Z.
    void ToolChangeTouchOffClick();
    // The speed choice or a step size changed: the jog panel shows them again.
    Q_SIGNAL void jogPanelChanged();
    void notifyJogPanelChanged() override { emit jogPanelChanged(); }

    // ---- running a job ----
    // The checks before a run, then the run as a task.
    void actRunFileExecute();
    void PerformRun() override;
    void PerformPause();
    void ContinueButtonClickTask();
    void PerformStop();
    void CncEStop();
    // Clears the controller's stop masks; false when it refused twice.
    bool setStopMode() override;
    bool setStopMode(const std::array<int32_t, 6> &stopMasks) override;
    int32_t setFeedRateOverride(int32_t percent) override;
    int32_t setFeedRateOverride() override;
    void AdjustFeedRateOverrideDec();
    void AdjustFeedRateOverrideInc();

    // ---- main window handlers: each disables `sender` and the run enable while it works ----
    void MoveToZeroExecute(QObject *sender);
    void DetectTouchPlateExecute(QObject *sender);
    void CenterClick(QObject *sender);
    void SetOffsetClick(QObject *sender);
    void SetCoordinatesClick();
    void ZeroButtonClick(int32_t mask);
    void FrameClick(QObject *sender);

    // ---- hot keys (HotKeyCommands) ----
    HotKeyTable::State hotKeyState() const { return m_hotKeys.hotKeyState(); }
    void runHotKeyCommand(HotKeyTable::Command command) { m_hotKeys.runHotKeyCommand(command); }
    bool CheckShortCut(int32_t key, int32_t shift, bool autoRepeat) {
        return m_hotKeys.CheckShortCut(key, shift, autoRepeat);
    }
    bool CheckKeyDown(int32_t key, int32_t shift) { return m_hotKeys.CheckKeyDown(key, shift); }
    bool CheckKeyUp(int32_t key, int32_t shift, bool autoRepeat) {
        return m_hotKeys.CheckKeyUp(key, shift, autoRepeat);
    }

    // ---- CommandStackClient ----
    void RefreshPosition() override;
    void CncStopRouter() override;
    // At a tool change the stream is at rest and the machine is the operator's: a soft stop (a jog
    // key let go) slows his jog, as at idle, instead of pausing the run again.
    bool jobStreamStarted() const override {
        return ::jobStreamStarted(RunState) && RunState != RunPhase::ToolChange;
    }
    void PodLog(const QString &text) override;
    int32_t readControllerStatus() override;
    int32_t resetController() override;
    int32_t startDeceleration() override;
    void disconnectController() override;
    void taskFailed(const QString &message) override;

    // ---- status and controls ----
    void RefreshStatusAndControls() override;
    // Under a modal question: reads the status and shows the position, nothing else.
    void RefreshPositionOnly();
    // The coordinates and the preview's crosshair from the status record.
    void showPosition();
    void StatusTimerTimer();
    // What the picture asks of the program: the transforms, the probed mesh and the machine's travel.
    void addPreviewHooks(ToolpathHooks &hooks);
    // From now on the machine's position is written to the preferences whenever it comes to rest
    // somewhere new; called once the stored position has been given back to the controller.
    void startKeepingPosition();
    // Adds `flags` to Enables when `condition` holds.
    void Enable(uint8_t flags, bool condition);
    QString GeneralMachineStatusString() const;
    QString CompilePercentage() const;
    // Shows the diagnostic window modally (Ctrl+I); while a job or another operation is under way
    // it says that the test waits for an idle machine instead.
    void LoadDiagnostics();
    // Ctrl+G: the administrator's password, then the editor of the controller's motion configuration.
    void EditConfiguration();
    // The controller needs newer firmware: offer the updater, start it when asked, and end the
    // program whatever the answer (quitApplication; past start-up the caller ends the event loop).
    void UpdateFirmware();
    bool initialSetupComplete() const;
    bool operationUnderWay() const override;
    // The preview, when the program has one.
    ToolpathPreview *preview() const override;

private:
    void connectionLoop();
    void keepPositionAtRest();
    bool controllerIdValid() const;

    // Built in this order: each may use the ones before it while it is built.
    MachineMotion m_machineMotion{*this};
    TouchPlateProbe m_touchPlate{*this};
    Jogging m_jogging{*this};
    SurfaceScan m_surfaceScan{*this};
    VirtualTableSetup m_virtualTableSetup{*this};
    RotaryAxis m_rotaryAxis{*this};
    JobFrame m_jobFrame{*this};
    JobLoader m_jobLoader{*this};
    JobResume m_jobResume{*this};
    HotKeyCommands m_hotKeys{*this};
    bool m_keepingPosition = false;
    QString m_positionOnDisk;
};
