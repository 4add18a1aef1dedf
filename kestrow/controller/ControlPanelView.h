#pragma once

// What the controller object shows and reads on the main window, and nothing more: the logic
// speaks to this view, never to a widget, so it runs (and is tested) without any window. The main
// window implements it; tests record the calls.

#include <QObject>
#include <QString>
#include <QVariant>

#include <array>
#include <cstdint>

class GCodeLines;
class ToolpathPreview;

class ControlPanelView {
public:
    virtual ~ControlPanelView() = default;

    // ---- status and readouts ----
    virtual void setStatusPanel(int index, const QString &text) = 0;
    virtual void setUnitText(const QString &text) = 0;
    virtual void showCoordinates(const std::array<QString, 4> &texts) = 0;
    // The machine's own position (its step counters) beside the work position; a view that has
    // no place for it ignores it.
    virtual void showMachinePosition(const std::array<QString, 4> &texts) { (void)texts; }
    // The running job's times ("00:01:00 run, 00:02:00 left, done at 10:42"), in a field of their
    // own so that a long status line never hides them; empty when no job runs.
    virtual void showTimeLeft(const QString &text) { (void)text; }
    // The coordinate readout as the operator sees it, trimmed.
    virtual QString coordinateText(int axis) const = 0;
    // The preview's crosshair to the router's place, in millimetres.
    virtual void showRouterLocation(double xMillimetres, double yMillimetres) = 0;
    // ControlEnable bits: which controls the operator can use.
    virtual void applyEnables(uint8_t enables) = 0;
    virtual void setPauseContinueEnabled(bool pause, bool resume) = 0;

    // ---- the window's own state the logic reads ----
    // Off while an operation started from a window control works, so Run cannot start beside it.
    virtual bool runEnabled() const = 0;
    virtual void setRunEnabled(bool enabled) = 0;
    // The control that started an operation stays off while the operation works. The controls are
    // the window's; the plain way reaches any of them through its "enabled" property.
    virtual void setControlEnabled(QObject *control, bool enabled) {
        if (control)
            control->setProperty("enabled", enabled);
    }
    // True once the window has shown for the first time.
    virtual bool initialSetupComplete() const = 0;
    virtual bool fileIsLoaded() const = 0;
    virtual void setFileIsLoaded(bool loaded) = 0;

    // ---- run controls ----
    virtual void moveCursorToPause() = 0;
    virtual void moveCursorToContinue() = 0;
    virtual void stopJobStopwatch() = 0;
    // Zero on the stopwatch, shown, not running.
    virtual void resetJobStopwatch() = 0;
    // Resets and starts the stopwatch of a new run.
    virtual void restartJobStopwatch() = 0;
    virtual void startJobStopwatch() = 0;
    // The operator's feed-rate override in percent (the slider: further right is faster).
    virtual int feedRateSetting() const = 0;
    // Moves the slider without running the feed-rate task of a hand move; kept within its range.
    virtual void setFeedRateSetting(int percent) = 0;
    virtual void setFeedRateLabel(const QString &text) = 0;

    // ---- the mode boxes and the tabs ----
    // Shown and ticked.
    virtual bool virtualViewOn() const = 0;
    virtual bool fourthAxisOn() const = 0;
    // Unticks the virtual table box (renaming X or Y moves the job off the collected points).
    virtual void clearVirtualView() = 0;
    virtual void showJogTab() = 0;
    // The virtual table: its box can be used (a view without one never offers the table), the
    // box ticked by the program without running its click handling, and the tabs of the
    // collection window and of the text view.
    virtual bool virtualViewAvailable() const { return false; }
    virtual void tickVirtualViewQuietly() {}
    virtual void showVirtualTab() {}
    virtual void showGCodeTab() {}
    // Ctrl+S: the scan tab; a view without one ignores it.
    virtual void showScanTab() {}

    // ---- the job: file name, preview, text view, waiting window ----
    // Shows the file name at once, before a long load keeps the event loop busy.
    virtual void setFileName(const QString &text) = 0;
    virtual void highlightGCodeLine(int line) = 0;
    // The preview's logic; nullptr when the program has no preview.
    virtual ToolpathPreview *preview() = 0;
    // Reads and draws `path` in the preview with the present colours; raises the reading errors.
    virtual void displayJob(const QString &path) = 0;
    // How many of the file's lines the text view holds (the file's own count, see GCodeLines).
    virtual int textLineCount() const = 0;
    virtual void setTextLines(const GCodeLines &lines) = 0;
    virtual void showWaiting(const QString &fileName) = 0;
    virtual void hideWaiting() = 0;
    // How far the load under way has come, 0 to 100; -1 when no load is under way. A view without
    // a place for it ignores it.
    virtual void showLoadProgress(int percent) { (void)percent; }
    // A load that failed: no picture of another job stays in view; the message stands in its place.
    virtual void showLoadFailure(const QString &message) = 0;
    // A job that loaded, by whichever way it came: it goes to the top of the recent files.
    virtual void rememberLoadedFile(const QString &path) = 0;

    // ---- the operator in the loop ----
    // A prompt that does not block (a tool change): the run keeps its controls while it shows.
    virtual void showOperatorPrompt(const QString &text) = 0;
    virtual void hideOperatorPrompt() = 0;
    // A modal question is open: the status may show the position, nothing else may change.
    virtual bool modalQuestionOpen() const = 0;

    // ---- the controller's log and the diagnostic test ----
    // Shows the debug panel (Ctrl+B).
    virtual void showDebugPanel() = 0;
    // The status refresh's turn for the debug panel: it takes in new log entries while shown.
    virtual void refreshDebugPanel() = 0;
    // The diagnostic window, modally (Ctrl+I).
    virtual void showDiagnostics() = 0;
};
