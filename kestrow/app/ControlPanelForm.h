#pragma once

// The main window: the panes the tool windows dock into, the coordinates, the run controls, the
// menus and the status bar. It owns the controller object's life; the behaviour lives there.

#include "controller/ControlPanelView.h"
#include "core/GlobalObjects.h"

#include <QMainWindow>
#include <QPointer>

#include <array>
#include <functional>
#include <memory>

class QAbstractButton;
class QAction;
class QCheckBox;
class QLabel;
class ReadoutLabel;
class QMessageBox;
class QMenu;
class QProgressBar;
class QPushButton;
class QScrollBar;
class QSplitter;
class QTabBar;
class QTimer;
class TControlPanelCommands;
class TRunningTimerObject;
class FileMenu;
class ApplicationWindows;
class HelpMenus;

class TControlPanelForm final : public QMainWindow, public ControlPanelView {
    Q_OBJECT
public:
    struct Options {
        QString programsFolder;
        QString startupFolder;
        QStringList arguments; // this instance's own command line, without the program name
    };

    explicit TControlPanelForm(Options options, QWidget *parent = nullptr);
    ~TControlPanelForm() override;

    TControlPanelCommands *commands() const { return m_commands.get(); }

    // ---- window state ----
    TRunningTimerObject *TimeRunning = nullptr;
    bool IsLoading = true;
    bool ignoreVirtual = false;
    bool DisplayColorChanged = false;
    bool EnableRun = true;
    bool FileIsLoaded = false;
    bool m_initialSetupComplete = false;

    // ---- ControlPanelView: what the controller object shows and reads ----
    void setStatusPanel(int index, const QString &text) override;
    void setUnitText(const QString &text) override;
    void showCoordinates(const std::array<QString, 4> &texts) override;
    void showMachinePosition(const std::array<QString, 4> &texts) override;
    void showTimeLeft(const QString &text) override;
    void showLoadProgress(int percent) override;
    QString coordinateText(int axis) const override;
    void showRouterLocation(double xMillimetres, double yMillimetres) override;
    void applyEnables(uint8_t enables) override;
    void setPauseContinueEnabled(bool pause, bool resume) override;
    bool runEnabled() const override { return EnableRun; }
    void setRunEnabled(bool enabled) override { EnableRun = enabled; }
    bool initialSetupComplete() const override { return m_initialSetupComplete; }
    bool fileIsLoaded() const override { return FileIsLoaded; }
    void setFileIsLoaded(bool loaded) override { FileIsLoaded = loaded; }
    void moveCursorToPause() override;
    void moveCursorToContinue() override;
    void stopJobStopwatch() override;
    void resetJobStopwatch() override;
    void restartJobStopwatch() override;
    void startJobStopwatch() override;
    int feedRateSetting() const override;
    void setFeedRateSetting(int percent) override;
    void setFeedRateLabel(const QString &text) override;
    bool virtualViewOn() const override;
    // Whether the A-axis switch is on screen (the preferences show their A-axis tab with it).
    bool aAxisSwitchShown() const;
    bool fourthAxisOn() const override;
    void clearVirtualView() override;
    void showJogTab() override { tabJogClick(); }
    bool virtualViewAvailable() const override { return true; }
    void tickVirtualViewQuietly() override;
    void showVirtualTab() override;
    void showGCodeTab() override;
    void showScanTab() override { tabScanClick(); }
    void setFileName(const QString &text) override;
    void highlightGCodeLine(int line) override;
    ToolpathPreview *preview() override;
    void displayJob(const QString &path) override;
    int textLineCount() const override;
    void setTextLines(const GCodeLines &lines) override;
    void showWaiting(const QString &fileName) override;
    void hideWaiting() override;
    void showLoadFailure(const QString &message) override;
    void rememberLoadedFile(const QString &path) override { addRecentFile(path, true); }
    void showOperatorPrompt(const QString &text) override;
    void hideOperatorPrompt() override;
    bool modalQuestionOpen() const override;
    void showDebugPanel() override;
    void refreshDebugPanel() override;
    void showDiagnostics() override;

    // The Help and Info menus, the status-area links, the About box and the web client.
    HelpMenus *helpMenus() const { return m_helpMenus; }

    QString statusPanel(int index) const;
    QString fileName() const;
    // Moves the pointer to the control's centre when the operator wants that (MouseMovesOn).
    void MoveCursorOverControl(QWidget *control);

    // A file handed over by a later instance: loaded at once, without a question.
    void CheckMsg(const QString &text);
    // Runs an operator action; an error it raises is shown to the operator instead of escaping.
    void guarded(const std::function<void()> &action);

    void addFavorite(const QString &name, bool persist);
    // A file chosen from Favorites or Recent Files; false when it was refused because the machine
    // is busy.
    bool loadListedFile(const QString &name);
    void addRecentFile(const QString &name, bool persist);
    void saveFileListNow(const QStringList &list, const QString &name);
    void addFavoritesClick();
    FileMenu *favoritesMenu() const { return m_favoritesMenu; }
    FileMenu *recentFilesMenu() const { return m_recentFilesMenu; }

    QAction *moveToZeroAction() const { return m_actMoveToZero; }

    // The program's other windows; the first showing docks the text view from them.
    void attachWindows(ApplicationWindows *windows);
    ApplicationWindows *windows() const { return m_windows; }

    void FormShow();
    // At the first showing, once the window is on screen: the interrupted job, the last file.
    void startupOffers();
    // The end of the first showing: hot keys on, the splash gone.
    void finishFirstShowing();
    void setValues();
    // Geometry from the preferences: top, left, size, middle pane width and window state.
    void applyStoredGeometry();
    void resetCPPosition();
    int middlePaneWidth() const;

    // The right pane: its tabs dock one tool window each.
    void paneFormsHide();
    void showInRightPane(QWidget *window);
    QList<QWidget *> dockedWindows() const;
    void actLoadGCodeExecute();
    void actRunFileExecute();
    void actPauseExecute();
    void actContinueExecute();
    void actEStopExecute();
    void FroScrollBarChange();
    void tabGCodeClick();
    void tabJogClick();
    void tabScanClick();
    void tabVirtualClick();
    // The virtual table: the "Virtual" box clicked by the operator, "Run Virtual Setup", and
    // "View Virtual GCode".
    void ckVirtualViewClick();
    void actRunVirtualSetupExecute();
    void actViewVirtualGCodeExecute();
    // The A axis: the "A Axis" box clicked by the operator, the controls that follow it, and
    // "View AAxis GCode".
    void ckEnable4AxisClick();
    void showAAxisMode();
    void actViewAAxisGCodeExecute();

    // Asks before closing; false keeps the window open.
    bool FormCloseQuery();
    // Brings the machine to rest and ends the command stack's work before the window goes.
    void FormClose();

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void buildLeftPane(QWidget *pane);
    void buildMiddlePane(QWidget *pane);
    void buildRightPane(QWidget *pane);
    void buildMenus();
    void buildStatusBar();
    void setChecks();
    // What could not be saved, a line each.
    QStringList saveFileLists();

    std::unique_ptr<TControlPanelCommands> m_commands;
    ApplicationWindows *m_windows = nullptr;
    HelpMenus *m_helpMenus = nullptr;
    // Whichever of the two goes first, the other must not touch it.
    QPointer<QWidget> m_dockedPreview;
    std::array<ReadoutLabel *, 4> m_coordinateLabels{};
    std::array<QLabel *, 4> m_machineLabels{};
    QCheckBox *m_machinePositionBox = nullptr;
    QPushButton *m_btnFrame = nullptr;
    QAction *m_actFrame = nullptr;
    QAction *m_actRunFromLine = nullptr;
    void buildJobCommands();
    void actFrameExecute();
    void actRunFromLineExecute();
    std::array<ReadoutLabel *, 4> m_statusPanels{};
    ReadoutLabel *m_timeLeft = nullptr;
    QProgressBar *m_loadProgress = nullptr;
    QLabel *m_unitLabel = nullptr;
    QLabel *m_fileNameLabel = nullptr;
    QLabel *m_froLabel = nullptr;
    QScrollBar *m_froScrollBar = nullptr;
    QSplitter *m_splitter = nullptr;
    QTabBar *m_tabs = nullptr;
    QSplitter *m_rightDockSite = nullptr;
    QWidget *m_previewSite = nullptr;
    QCheckBox *m_ckAAxis = nullptr;
    QLabel *m_lblAName = nullptr;
    QCheckBox *m_ckVirtual = nullptr;
    std::array<QPushButton *, 6> m_zeroButtons{};
    QPushButton *m_btnSetOffset = nullptr;
    QPushButton *m_btnLoad = nullptr;
    QPushButton *m_btnMoveToZero = nullptr;
    QPushButton *m_btnDetectTouchPlate = nullptr;
    QPushButton *m_btnCenter = nullptr;
    QPushButton *m_btnVirtualSetup = nullptr;
    QPushButton *m_btnRun = nullptr;
    QPushButton *m_btnContinue = nullptr;
    QPushButton *m_btnPause = nullptr;
    QPushButton *m_btnEStop = nullptr;
    QMenu *m_favoritesQMenu = nullptr;
    QMenu *m_recentQMenu = nullptr;
    FileMenu *m_favoritesMenu = nullptr;
    FileMenu *m_recentFilesMenu = nullptr;
    QAction *m_actLoadGCode = nullptr;
    QAction *m_actGridLines = nullptr;
    QAction *m_actMoveToZero = nullptr;
    QAction *m_actPreferences = nullptr;
    QAction *m_actRunVirtualSetup = nullptr;
    // The non-blocking prompt of a tool change; the window owns it.
    QPointer<QMessageBox> m_operatorPrompt;
    QPointer<QAbstractButton> m_promptTouchOff;
    QPointer<QAbstractButton> m_promptContinue;
};
