#pragma once

// The central controller object: one per process, reachable from every window. It owns the
// command stack, the link to the controller library and the state every operation shares.

#include "controller/BasicConfiguration.h"
#include "controller/Enables.h"
#include "controller/ModelKind.h"
#include "controller/RunDisplayThrottle.h"
#include "core/CommandStackClient.h"
#include "core/GlobalObjects.h"
#include "job/JobClock.h"
#include "job/LoadedJob.h"
#include "job/JobJournal.h"
#include "job/RunPhase.h"
#include "job/RunProgramText.h"
#include "machine/HotKeyTable.h"
#include "machine/JogController.h"
#include "machine/VirtualCollectionPanel.h"
#include "settings/PreferencesTypes.h"
#include "transforms/LineAAxis.h"
#include "transforms/TransformedLines.h"
#include "transforms/Triangles.h"
#include "transforms/VirtualTableProgress.h"
#include "machine/ScanSettings.h"

#include "drovoApi.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>

class QTimer;
class TCommandStack;
class ControlPanelView;
class MachineDialogs;
class THotKeysRec;
class TPreferencesObject;
class ToolpathPreview;
class GCodeLines;
class SleepInhibitor;
class ConfigurationDialogs;
class FirmwareUpdateLaunch;
class FourthAxisLines;
class LineTransforms;
class ScanPanelView;
struct ToolpathHooks;

class TControlPanelCommands final : public QObject, public CommandStackClient {
    Q_OBJECT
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

    // Runs the start-up connection loop; check quitApplication afterwards. Without a view the
    // object shows nothing; without machine dialogs an operation that needs one raises an error.
    explicit TControlPanelCommands(Environment environment, ControlPanelView *view = nullptr,
                                   std::unique_ptr<MachineDialogs> machineDialogs = nullptr);
    ~TControlPanelCommands() override;

    static TControlPanelCommands *instance();

    // ---- fields shared by the operations ----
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
    // Takes its own copy of the name: callers pass GCodeFileNameWithPath, which a load asked for
    // while this one answers events may change.
    void LoadGCodeTask(QString path);
    // A display pass's turn (ToolpathHooks::passProgress): at most every PassPumpIntervalMs the
    // program answers events (an e-stop, a close, a repaint). During a load it shows how far the
    // load has come, and a stop asked for meanwhile ends the load; so does the window closing.
    void passProgress(int linesDone, int linesTotal);
    // ToolpathHooks::passEnded: what a redraw held off is offered again.
    void passEnded();
    static constexpr int PassPumpIntervalMs = 10;
    // The same answer to events for the other long steps of a load (the text view's fill).
    void keepAnsweringDuringLoad();
    // Hands a file to the controller to compile and waits for it; true when the controller holds it.
    bool LoadGCodeToDLL(const QString &path);
    void LoadWaitWindow();
    void LoadGCodeFormStrings(const GCodeLines &lines);
    // Stops end the load quietly; other errors gain what the operator must do and go on.
    void LoadGCodeException(const std::exception_ptr &error, bool raiseIt);

    // ---- running a job ----
    // The checks before a run, then the run as a task.
    void actRunFileExecute();
    void PerformRun();
    void PerformPause();
    void ContinueButtonClickTask();
    void PerformStop();
    void CncEStop();
    // Clears the controller's stop masks; false when it refused twice.
    bool setStopMode();
    bool setStopMode(const std::array<int32_t, 6> &stopMasks);
    int32_t setFeedRateOverride(int32_t percent);
    int32_t setFeedRateOverride();
    void AdjustFeedRateOverrideDec();
    void AdjustFeedRateOverrideInc();

    // ---- machine positioning and probing (moves, coordinates and offsets, touch plate) ----
    // BEGIN machine block: declarations of the positioning and probing methods live here.
    enum class ClearanceCheck { Always, SkipWhenInPlace };
    enum class WorkAllowance { Without, With };
    enum class RiseFirst { No, Yes };
    enum class ProbeDirection { Negative = -1, Positive = 1 };

    // -- moves with safe clearance --
    // VirtualZeroOn and AAxisOn from the main window's check boxes (kept as they are without one).
    void recomputeModeFlags();
    void MoveToPosition(const TAxes &target);
    void MoveToPositionWithClearanceOverride(const TAxes &target);
    void MoveToPositionWithDetails(double speed, const TAxes &target, int32_t mask);
    void setClearancePosition(TAxes &rise, TAxes &travel, ClearanceCheck check, WorkAllowance allowance);
    bool samePosition(const TAxes &a, const TAxes &b, double tolerance, int lastAxis) const;
    bool sameSteps(const TAxes &a, const TAxes &b, double toleranceInSteps, int lastAxis) const;
    int getSafeAxis() const;
    bool isSidewaysRightMount() const;
    // Length preferences in millimetres.
    double getSafeHeightUp() const;
    double getAAxisSafeHeight() const;
    double getTouchPlateThickness() const;
    double getAAxisLatheRadius() const;
    double getAAxisLatheRadius2() const;
    double getProbeMaxTravel() const;
    void CheckStepJog(int axis, int direction);
    // Single-axis absolute move that does not wait: the probing move.
    void setStepCoordinates(const TAxes &target, int axis);

    // -- jogging (ControlPanelCommands_Jogging.cpp); the state the program keeps beside its own
    // fields lives in `jog` --
    JogController jog;
    // The speed choice or a step size changed: the jog panel shows them again.
    Q_SIGNAL void jogPanelChanged();
    void StartJog(int axis, int direction, int directionY);
    void setStepJog(int axis, bool decrease, double step, bool decreaseY);
    void setStepCoordinates(int axis, bool decrease, double step, bool decreaseY);
    void StepIncreaseButtonMouseDownTask();
    void StepDecreaseButtonMouseDownTask();
    void StepMoveCheck(double &step);
    void ChangeJogVelocityPercentage(int direction);
    void setJogSpeed(JogSpeed speed);
    void JogMouseDownTask(JogButton button);
    void JogXPosMouseDownTask() { JogMouseDownTask(JogButton::XPos); }
    void JogXNegMouseDownTask() { JogMouseDownTask(JogButton::XNeg); }
    void JogYPosMouseDownTask() { JogMouseDownTask(JogButton::YPos); }
    void JogYNegMouseDownTask() { JogMouseDownTask(JogButton::YNeg); }
    void JogZPosMouseDownTask() { JogMouseDownTask(JogButton::ZPos); }
    void JogZNegMouseDownTask() { JogMouseDownTask(JogButton::ZNeg); }
    void JogAPosMouseDownTask() { JogMouseDownTask(JogButton::APos); }
    void JogANegMouseDownTask() { JogMouseDownTask(JogButton::ANeg); }
    void JogXYPosPosMouseDownTask() { JogMouseDownTask(JogButton::XYPosPos); }
    void JogXYPosNegMouseDownTask() { JogMouseDownTask(JogButton::XYPosNeg); }
    void JogXYNegPosMouseDownTask() { JogMouseDownTask(JogButton::XYNegPos); }
    void JogXYNegNegMouseDownTask() { JogMouseDownTask(JogButton::XYNegNeg); }
    // A jog button or key goes down / comes up: the task as a command-stack task, then the stop.
    void JogPress(JogButton button);
    void JogRelease();
    // The key or button that holds a jog can no longer be seen coming up (focus lost, a modal
    // window, the window minimised): stop as a release would.
    void stopJogIfActive();
    bool jogPanelShown() const;

    // -- hot keys (ControlPanelCommands_HotKeys.cpp); key codes are virtual-key codes, shift the
    // modifier bits; the table itself is HotKeyTable --
    HotKeyTable::State hotKeyState() const;
    void runHotKeyCommand(HotKeyTable::Command command);
    // True when the key was handled. `autoRepeat`: the key was already down before this message.
    bool CheckShortCut(int32_t key, int32_t shift, bool autoRepeat);
    // True when the key must not reach the focused control.
    bool CheckKeyDown(int32_t key, int32_t shift);
    bool CheckKeyUp(int32_t key, int32_t shift, bool autoRepeat);
    void JogCNC(double speedInches, const TAxes &vector, int32_t mask, int32_t mode);
    void MoveAwayFromMaterial();
    void JogCloserToMaterial();
    void GotoAxesForVirtualRun(TAxes target);
    void MoveToZeroButtonClickTask();
    // Waits for the motion to end; a lost connection ends the wait with a message and an error.
    void waitWhileMoving();
    bool connectionLossReported = false;

    // -- coordinates and offsets --
    void setPosition(const TAxes &position);
    void setOffset(const TAxes &offset);
    enum class OffsetDialog { Hidden, Shown };
    void setOffset(OffsetDialog dialog);
    void setOffset();
    void setCoordinateToZero(int32_t mask);
    void setAxisToZero(int axis, TAxes probed);
    void ZeroXButtonClickTask();
    void ZeroYButtonClickTask();
    void ZeroZButtonClickTask();
    void ZeroAButtonClickTask();
    void ZeroXYZButtonClickTask();
    void setCoordinatesButtonClickTask();

    // -- touch plate and probing --
    TAxes getOffset(int axis, RiseFirst rise, ProbeDirection direction);
    double getTapOffPoint(int axis, RiseFirst rise, ProbeDirection direction);
    TAxes getTapOffPointAxes(int axis, RiseFirst rise, ProbeDirection direction);
    // The armed move from `from` and the way back; `nothingProbed` when it made no contact.
    TAxes probeFrom(const TAxes &from, int axis, ProbeDirection direction, bool plateUsed,
                    const TAxes &nothingProbed);
    void setTapOffPointToZero(int axis, ProbeDirection direction);
    void setTapOffPointToZero();
    void setMaterialCenter();
    bool touchplateCircuitComplete();
    bool TouchPlateTestFailed();
    void ResetProbePolarity();
    // The override the operator had chosen, put back after a probing move.
    int32_t feedRateToRestore = FullFeedRatePercent;

    // -- main window handlers: each disables `sender` and the run enable while it works --
    void MoveToZeroExecute(QObject *sender);
    void DetectTouchPlateExecute(QObject *sender);
    void CenterClick(QObject *sender);
    void SetOffsetClick(QObject *sender);
    void SetCoordinatesClick();
    void ZeroButtonClick(int32_t mask);

    // -- scanning (ControlPanelCommands_Scanning.cpp) --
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
    // END machine block

    // ---- CommandStackClient ----
    void RefreshPosition() override;
    void CncStopRouter() override;
    bool jobStreamStarted() const override { return ::jobStreamStarted(RunState); }
    void PodLog(const QString &text) override;
    int32_t readControllerStatus() override;
    int32_t resetController() override;
    int32_t startDeceleration() override;
    void disconnectController() override;
    void taskFailed(const QString &message) override;
    static constexpr int32_t FullFeedRatePercent = 100;
    // How far from the job's zero in X or Y the router may stand and still count as at the zero (mm).
    static constexpr double ZeroTolerance = 0.005;
    // The controller's digital output that switches the router.
    static constexpr int32_t RouterOutputPin = 32;

    void RefreshStatusAndControls();
    // Under a modal question: reads the status and shows the position, nothing else.
    void RefreshPositionOnly();
    // The coordinates and the preview's crosshair from the status record.
    void showPosition();
    void StatusTimerTimer();
    // Adds `flags` to Enables when `condition` holds.
    void Enable(uint8_t flags, bool condition);
    QString GeneralMachineStatusString() const;
    QString CompilePercentage() const;
    static QString FormatDuration(int32_t seconds);
    // Shows the diagnostic window modally (Ctrl+I); while a job or another operation is under way
    // it says that the test waits for an idle machine instead.
    void LoadDiagnostics();
    // Ctrl+G: the administrator's password, then the editor of the controller's motion configuration.
    void EditConfiguration();
    // The controller needs newer firmware: offer the updater, start it when asked, and end the
    // program whatever the answer (quitApplication; past start-up the caller ends the event loop).
    void UpdateFirmware();
    bool initialSetupComplete() const;
    // A job runs, a task waits, or a load or a redraw answers events: nothing else may start.
    bool operationUnderWay() const;
    // The starting point of the run progress: the first positive line number after a run start.
    int32_t RunStartLine = 0;

    // ---- what runs, what the controller holds and what the operator was told (job/) ----
    // The job as loaded, its run file with what that file was made from, and the file the
    // controller's program was compiled from. A run loads again whenever the controller does not
    // hold the file to run as it is now, or the file was made from other settings than today's.
    LoadedJob loadedJob;
    bool controllerHolds(const QString &path) const { return loadedJob.controllerHolds(path); }
    // What a run file made now would be made from: the form the boxes ask for and the inputs of
    // its transform.
    LoadedJob::Recipe runFileRecipe() const;
    // The loaded job now runs as `file` (the job itself, or a transform's copy already made for it).
    void setRunFile(const QString &file);
    // A file handed over by a later instance while a job ran or a task waited: offered once idle.
    QString heldHandOff;
    // Loads a handed-over file now, or holds it while the machine is busy.
    void HandOff(const QString &path);
    void offerHeldHandOff();
    // "Stopped at line …" after a stop, shown until the operator starts something else.
    QString stoppedStatus;
    // The text of the running job, for tool changes and the spindle state.
    RunProgramText runProgram;
    // The status text while a run waits at a tool change or a program stop, and its prompt.
    QString operatorStopText(bool forPrompt) const;

    // The preview, when the program has one.
    ToolpathPreview *preview() const;

    // ---- time left, the job journal and resuming (job/ControlPanelCommands_Resume.cpp) ----
    // Spends the controller's plan of the running job as it runs.
    JobClock jobClock;
    // How often the running job's position, status text, running line and crosshair are redrawn.
    RunDisplayThrottle positionThrottle{RunDisplayThrottle::PositionInterval};
    RunDisplayThrottle runningLineThrottle{RunDisplayThrottle::RunningLineInterval};
    // Asked to keep the desktop awake while a job runs; replaced by tests.
    std::unique_ptr<SleepInhibitor> sleepInhibitor;
    // The journal of the running job, in the storage folder.
    JobJournal jobJournal() const;
    // At start: a journal left by a job that did not end is offered for a resume; true when the
    // operator took it (the resume then starts from the event loop).
    bool offerResume();
    // Runs the loaded job from `line` (from 0): to safe height, above the point where that line
    // starts, the router as for any run, straight down, then the rest of the job.
    void runFromLine(int line);
    // The "Run from line…" command: asks for the line, then runs from it.
    void RunFromLineClick();
    // A job's cutting moves (feeds and arcs) in the program's own coordinates, mm: x0 x1 y0 y1.
    std::optional<std::array<double, 4>> cuttingExtents();
    // Traces the cutting extents at safe height and comes back, at the jog speed.
    void FrameJobTask();
    void FrameClick(QObject *sender);
    // What the frame and a resume could not do, told once.
    QString frameStopText;

    // ---- the virtual table (transforms/ControlPanelCommands_VirtualTable.cpp) ----
    // The mesh over the five points; the clearance of every positioning move rises above its
    // high point while the table is on.
    TTriangles Triangles;
    // The "Virtual GCode Viewer"'s lines, from which "vTemp.tap" is written.
    TransformedLines virtualLines;
    // What the "Auto Virtual Table" window shows.
    VirtualCollectionPanel virtualPanel;
    // Wires the load's virtual set-up, the working file and the line rewrite into a preview's hooks.
    void addTransformHooks(ToolpathHooks &hooks);
    // Startup folder + "vtc.kvx" / "vTemp.tap".
    QString virtualPointsFile() const;
    QString virtualWorkingFile() const;
    double UpdateTriangles();
    void setVirtualCoordinates(const TVirtualAxes &pAxes);
    void setVirtualAxes(const QString &psXyz, int idx);
    static TAxes getGCode(const QString &pXyz);
    double getVirtualDepthOffset() const;
    // The virtual set-up of a freshly loaded file, between the two drawn passes.
    void checkVirtual();
    void setVirtualAxes();
    // Reads a points file of the startup folder into fiveAxes and rebuilds the mesh; the points
    // read, in millimetres (the preferences dialog lists them).
    QList<TAxes> LoadVirtualReadings(const QString &pFileName = QStringLiteral("vtc.kvx"));
    // After the drawn passes of a load: "vTemp.tap" from the virtual lines, when the passes
    // completed and the virtual view holds every line of the file.
    void writeVirtualWorkingFile(bool passesCompleted);
    // How far the virtual table has come for the job on display.
    VirtualTableProgress virtualTable;
    // The "Virtual" box was clicked by the operator (not by the program).
    void VirtualViewClick();
    // The box was unticked: the collection window cleared, the operator's file runs again.
    void leaveVirtualTable();
    // The program unticks the box (a new zero, a cancelled or failed collection): the same as the
    // operator's untick, so that what runs follows the box.
    void untickVirtualTable();

    // ---- virtual point collection (machine/ControlPanelCommands_VirtualCollection.cpp) ----
    void setTheImage(TVirtualZone zone);
    bool setPoint(TAxesLocation location, TAxes &reference, double x, double y, bool centre);
    TAxes getVirtualAxes(const TAxes &target, TAxesLocation location, bool centre);
    static bool xyMatches(const TAxes &a, const TAxes &b);
    double getBorderSize() const;
    void updateBorders();
    QString borderText() const;
    // The collection window's "Start" and the "Run Virtual Setup" command.
    void VirtualStartClick();
    void RunVirtualSetupExecute();
    // A click on the collection window's picture: the status line's next turn.
    void VirtualImageClick();
    // Before a virtual run: a job that reaches beyond the probed area by more than the border is
    // told, and the operator may probe again; false when the run must not go on as it is.
    bool virtualAreaCoversJob();

    // ---- the rotary A axis (transforms/ControlPanelCommands_AAxis.cpp) ----
    // The line between the lathe's two probed ends.
    TLineAAxis LineAAxis;
    // The "4th/A Axis GCode Viewer"'s lines, from which "wTemp.tap" is written.
    TransformedLines aAxisLines;
    // "wTemp.tap" was written whole by the last load.
    bool AAxisFileCreated = false;
    // Startup folder + "wTemp.tap".
    QString aAxisWorkingFile() const;
    double getAAxisLatheDistanceToCutPoint() const;
    double getAAxisLatheDepthOffset() const;
    // The A-axis view emptied between the two drawn passes of a load with the A axis on.
    void checkAAxis();
    // After the drawn passes of a load with the A axis on: "wTemp.tap" anew, from completed passes only.
    void writeAAxisWorkingFile(bool passesCompleted);
    // A load that failed leaves no A-axis working file of an earlier job behind.
    void forgetAAxisWorkingFile();
    // Probes one lathe end with the touch plate; the end's point as text, "!No Data" without one.
    QString setLatheOffset(_EndPoint pEnd);
    // Probes the pivot end again to reset the zero; "!No Data" when nothing was set.
    QString setLatheZero();
    // The stored ends (AAxisFrontEnd, AAxisRearEnd) back into the line at start, and out again.
    void restoreLatheEnds();
    void storeLatheEnds();
    // While the A axis is on, the diameter the preview unrolls the job on (twice the larger lathe
    // radius, mm); 0 otherwise.
    double unrolledDiameterMm() const;
    // The "A Axis" box was clicked by the operator.
    void AAxisClick();
    // Above the lathe's other end / pivot at clearance height (the jog panel's "Move to" buttons).
    void gotoAAxisEnd();
    void gotoAAxisPivot();

    const Environment &environment() const { return m_environment; }
    ControlPanelView *view() const { return m_view; }
    MachineDialogs &machineDialogs() const;

private:
    // The display passes' answers to events while a job loads.
    QElapsedTimer m_passPump;
    bool loadAnswerDue();
    void answerDuringLoad();
    void passStarted();
    void answerDuringRedraw();
    // How the redraw under way answers events: not at all (no redraw, or a load's own passes),
    // alone (RedrawInProgress), or inside an operation, whose own wait acts on what a click asked.
    enum class RedrawAnswer { None, Alone, InsideOperation };
    RedrawAnswer m_redrawAnswer = RedrawAnswer::None;
    int m_loadPass = 0;
    bool m_loadStopRequested = false;

    struct ResumePlan {
        int line = 0;
        QString workingFile;
        // Where the resume line starts (reported coordinates, mm), when a move came before it.
        std::optional<TAxes> start;
        // mm/s for the way down to it.
        double descentSpeed = 0;
    };
    // Set by runFromLine, taken by the next run.
    std::optional<ResumePlan> m_resume;
    void approachResumePoint(const ResumePlan &plan);
    void descendToResumePoint(const ResumePlan &plan);
    void startJournal();
    void journalTick();
    void endJournal();
    qint64 m_journalWrittenMs = 0;
    bool m_journalOpen = false;

    // What may move once a run ends: back to the start (at a normal end, or when the operator says
    // so), or nothing at all (after a stop, a lost connection, or a cancel before anything moved).
    enum class AfterRun { MoveBack, StayPut };
    // The run from the Run click to its end reaches into the run's fields above.
    friend class JobRun;
    void connectionLoop();
    bool controllerIdValid() const;

    // Shows the five points in the collection window, the zero point marked.
    void showVirtualPoint(TAxesLocation location, const TAxes &point);
    std::unique_ptr<LineTransforms> m_lineTransforms;
    void createLineTransforms();
    // The border the last collection kept inside the job on X and on Y (millimetres).
    std::array<double, 2> m_collectionBorder{};
    std::unique_ptr<FourthAxisLines> m_fourthAxisLines;
    void createFourthAxisLines();

    Environment m_environment;
    ControlPanelView *m_view;
    ScanPanelView *m_scanPanel = nullptr;
    std::unique_ptr<MachineDialogs> m_machineDialogs;
};
