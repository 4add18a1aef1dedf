#pragma once

// What every feature of the control panel shares: the machine's state as the program knows it,
// the command stack, the preferences, the view and the dialogs, and a way to each other feature.
// The features (machine/, job/) are built by the control panel (panel/) and reach each other only
// through this class, so that no folder has to include one above it.

#include "settings/BasicConfiguration.h"
#include "settings/ModelKind.h"
#include "controller/RunPhase.h"
#include "core/CommandStackClient.h"
#include "core/GlobalObjects.h"
#include "settings/PreferencesTypes.h"
#include "transforms/LineAAxis.h"
#include "transforms/Triangles.h"

#include "drovoApi.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <memory>

class QObject;
class QTimer;
class TCommandStack;
class ControlPanelView;
class MachineDialogs;
class TPreferencesObject;
class ToolpathPreview;
class ConfigurationDialogs;
class FirmwareUpdateLaunch;
class SleepInhibitor;
class MachineMotion;
class TouchPlateProbe;
class SurfaceScan;
class Jogging;
class VirtualTableSetup;
class RotaryAxis;
class JobFrame;
class JobLoader;
class JobResume;

class ControlPanelContext : public CommandStackClient {
public:
    // Where the program finds what it needs at start; injected so tests use their own folders.
    struct Environment {
        QString programsFolder; // the folder of the executable, ending with "/"
        QString startupFolder;  // the per-user startup folder, ending with "/"
        // The firmware-update window and the updater's start; none: asked through Dialogs.
        std::shared_ptr<FirmwareUpdateLaunch> firmwareUpdate;
        // The password prompt and the configuration editor; none: the editor cannot be opened.
        std::shared_ptr<ConfigurationDialogs> configurationDialogs;
    };

    ControlPanelContext(Environment environment, ControlPanelView *view,
                        std::unique_ptr<MachineDialogs> machineDialogs);
    ~ControlPanelContext() override;
    ControlPanelContext(const ControlPanelContext &) = delete;
    ControlPanelContext &operator=(const ControlPanelContext &) = delete;

    // ---- the state the features share ----
    bool PromptToLoadFile = false;
    bool PromptToDetectTouchplate = true;
    // Where the run stands; Idle when none is under way.
    RunPhase RunState = RunPhase::Idle;
    TBasicConfiguration BasicConfiguration;
    // The library keeps this record's address: the object never moves.
    TConfigurationStructure drovoConfiguration{};
    bool IsDisplayInInches = false;
    QString DisplayUnits = QStringLiteral(" mm");
    bool FourthAxisOffsetIsOnAuto = true;
    bool IsJogging = false;
    uint8_t Enables = 0;
    uint32_t JogExtensionTimer = 0;
    QString GCodeFileName;
    QString GCodeFileNameWithPath;
    QString RunFileWithPath;
    int32_t NumberOfGCodeLines = 0;
    std::unique_ptr<TCommandStack> CommandStack;
    int32_t JogVelocityPercentage = 0;
    bool StopTouchPlate = false;
    TRouterTarget routerTarget = MaterialOffset;
    QTimer *StatusTimer = nullptr;
    TAxes runOffset{};
    TAxes gCodeStartingPoint{0, 0, 1.0, 0};
    QString Origin;
    double SizeX = 0, SizeY = 0, SizeZ = 0;
    bool AppMustClose = false;
    bool LoadScriptPrompt = true;
    QString ParamFileToLoad;
    int32_t dlgResult = 0;
    bool useTouchplate = false;
    QStringList DebugList;
    bool RunWithLastFivePoints = false;
    QString ControllerID;
    QString Model;
    QString Firmware;
    bool quitApplication = false;
    // A job is being read, drawn and handed to the controller: no other load, run or motion may
    // start meanwhile, although the program keeps answering (the display passes answer events).
    bool LoadInProgress = false;
    // A redraw of the picture (a resize, a zoom, the grid, the colours) is answering events with
    // nothing else under way: as during a load, nothing else may start until it is drawn.
    bool RedrawInProgress = false;
    // The main window is closing: a load or a redraw under way ends at its next answer to events.
    bool ClosingDown = false;
    bool VirtualZeroOn = false;
    bool AAxisOn = false;
    QStringList favorites;
    QStringList recentFiles;
    std::unique_ptr<TPreferencesObject> Preferences;
    // "Stopped at line …" after a stop, shown until the operator starts something else.
    QString stoppedStatus;
    // Asked to keep the desktop awake while a job runs or a scan works; replaced by tests.
    std::unique_ptr<SleepInhibitor> sleepInhibitor;
    // The mesh over the five points; the clearance of every positioning move rises above its
    // high point while the table is on.
    TTriangles Triangles;
    // The line between the lathe's two probed ends.
    TLineAAxis LineAAxis;

    static constexpr int32_t FullFeedRatePercent = 100;
    // How far from the job's zero in X or Y the router may stand and still count as at the zero (mm).
    static constexpr double ZeroTolerance = 0.005;
    // The controller's digital output that switches the router.
    static constexpr int32_t RouterOutputPin = 32;

    TPreferencesObject &getPreferences() const { return *Preferences; }
    const Environment &environment() const { return m_environment; }
    // The window's view, or one that shows nothing when the program has no window: never null.
    ControlPanelView *view() const;
    // Whether there is a window: only where having none changes what the logic does.
    bool hasView() const { return m_view != nullptr; }
    // The machine's questions; without them an operation that needs one raises an error.
    MachineDialogs &machineDialogs() const;
    MachineDialogs *machineDialogsIfAny() const { return m_machineDialogs.get(); }
    static QString FormatDuration(int32_t seconds);

    // ---- the features ----
    virtual MachineMotion &machineMotion() = 0;
    virtual TouchPlateProbe &touchPlate() = 0;
    virtual SurfaceScan &surfaceScan() = 0;
    virtual Jogging &jogging() = 0;
    virtual VirtualTableSetup &virtualTableSetup() = 0;
    virtual RotaryAxis &rotaryAxis() = 0;
    virtual JobFrame &jobFrame() = 0;
    virtual JobLoader &jobLoader() = 0;
    virtual JobResume &jobResume() = 0;

    // ---- the control panel's own services ----
    virtual QObject &eventReceiver() = 0;
    virtual void RefreshStatusAndControls() = 0;
    virtual void ConnectAndSetConfiguration(bool configUpdate) = 0;
    virtual void UpdateUnits() = 0;
    virtual void setDrovoConfig() = 0;
    virtual TModelKind WhatModelKind() const = 0;
    // A job runs, a task waits, or a load or a redraw answers events: nothing else may start.
    virtual bool operationUnderWay() const = 0;
    // Clears the controller's stop masks; false when it refused twice.
    virtual bool setStopMode() = 0;
    virtual bool setStopMode(const std::array<int32_t, 6> &stopMasks) = 0;
    virtual int32_t setFeedRateOverride(int32_t percent) = 0;
    virtual int32_t setFeedRateOverride() = 0;
    virtual void PerformRun() = 0;
    // The loading of a job, for the transforms that load their copies.
    virtual void LoadGCodeTask(QString path) = 0;
    virtual void setRunFile(const QString &file) = 0;
    virtual void passProgress(int linesDone, int linesTotal) = 0;
    virtual void passEnded() = 0;
    virtual void keepAnsweringDuringLoad() = 0;
    // The speed choice or a step size changed: the jog panel shows them again.
    virtual void notifyJogPanelChanged() = 0;
    // The preview, when the program has one.
    virtual ToolpathPreview *preview() const = 0;

private:
    Environment m_environment;
    ControlPanelView *m_view;
    std::unique_ptr<MachineDialogs> m_machineDialogs;
};
