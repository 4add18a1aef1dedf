#pragma once

// The central controller object: one per process, reachable from every window. It owns the
// command stack, the link to the controller library and the state every operation shares.

#include "controller/BasicConfiguration.h"
#include "controller/ModelKind.h"
#include "core/CommandStackClient.h"
#include "core/GlobalObjects.h"

#include "drovoApi.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <memory>

class QTimer;
class TCommandStack;
class TControlPanelForm;
class TPreferencesObject;

enum TEnable : uint8_t {
    Connected = 1 << 0,
    Jog = 1 << 1,
    SetZero = 1 << 2,
    MoveToZero = 1 << 3,
    Load = 1 << 4,
    Run = 1 << 5,
    Pause = 1 << 6,
    Continue = 1 << 7,
};

class TControlPanelCommands final : public QObject, public TCommandStackClient {
    Q_OBJECT
public:
    // Where the program finds what it needs at start; injected so tests use their own folders.
    struct Environment {
        QString programsFolder;   // the folder of the executable, ending with "/"
        QString startupFolder;    // the per-user startup folder, ending with "/"
    };

    // Runs the start-up connection loop; check quitApplication afterwards.
    TControlPanelCommands(Environment environment, TControlPanelForm *form = nullptr);
    ~TControlPanelCommands() override;

    static TControlPanelCommands *instance();

    // ---- fields shared by the operations ----
    bool PromptToLoadFile = false;
    bool PromptToDetectTouchplate = true;
    int32_t RunState = 0;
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
    bool CancelScan = false;
    bool StopTouchPlate = false;
    bool LatheCenterDetectedAndSet = false;
    TRouterTarget routerTarget = MaterialOffset;
    QTimer *StatusTimer = nullptr;
    std::array<TAxes, 5> fiveAxes{};
    int32_t ZeroLocation = 255;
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
    bool VirtualZeroOn = false;
    bool AAxisOn = false;
    QStringList favorites;
    QStringList recentFiles;
    std::unique_ptr<TPreferencesObject> Preferences;

    TPreferencesObject &getPreferences() const { return *Preferences; }
    // Applies the shared unit object's unit to every place that shows one.
    void UpdateUnits();

    // ---- connection ----
    void ConnectAndSetConfiguration(bool configUpdate);
    void ConnectAndGetStatus() { ConnectAndSetConfiguration(false); }
    void LoadBasicConfig();
    void setDrovoConfig();
    TModelKind WhatModelKind() const;
    QString configurationFilePath() const;

    // ---- command line ----
    void ParamCheck(const QStringList &arguments);
    void setParamFileToLoad(const QString &text) { ParamFileToLoad = text; }
    void setLoadScriptPrompt(bool flag) { LoadScriptPrompt = flag; }

    // ---- job loading ----
    void LoadGCodeButtonClickTask();
    void LoadGCodeFile(const QString &pathWithName);
    void LoadGCodeTask(const QString &path);

    // ---- machine positioning and probing (moves, coordinates and offsets, touch plate) ----
    // BEGIN machine block: declarations of the positioning and probing methods live here.
    void setPosition(const TAxes &position);
    void setOffset(const TAxes &offset);
    // END machine block

    // ---- TCommandStackClient ----
    void RefreshPosition() override;
    void CncStopRouter() override;
    int32_t runState() const override { return RunState; }
    void PodLog(const QString &text) override;

    void RefreshStatusAndControls();
    void StatusTimerTimer();
    // Adds `flags` to Enables when `condition` holds.
    void Enable(uint8_t flags, bool condition);
    QString GeneralMachineStatusString() const;
    QString CompilePercentage() const;
    static QString FormatDuration(int32_t seconds);
    // The controller needs newer firmware: tell the operator and end the program.
    void UpdateFirmware();
    bool initialSetupComplete() const;
    // The starting point of the run progress: the first positive line number after a run start.
    int32_t RunStartLine = 0;

    const Environment &environment() const { return m_environment; }
    TControlPanelForm *form() const { return m_form; }

private:
    void connectionLoop();
    bool controllerIdValid() const;

    Environment m_environment;
    TControlPanelForm *m_form;
};
