/*
 * Each ControlPanelView call either stores its argument in a public field or bumps a counter. Each
 * query answers from a field the test may set first, such as runEnable, setupComplete,
 * questionOpen, virtualView or fourthAxis. Only the preview does real work: it is built on the
 * global KVX object, and displayJob passes the job path to it. The four stopwatch calls reduce to
 * a single running flag, because elapsed time is not kept.
 */
#pragma once

// The main window as the controller object sees it, without a window: every call is kept so a
// test can read what the operator would see. Loads read and draw through a real preview.

#include "controller/ControlPanelView.h"
#include "gcode/GCodeLines.h"
#include "gcode/KVX.h"
#include "gcode/ToolpathPreview.h"

#include <QList>
#include <QStringList>

#include <algorithm>

#include <array>

class RecordingView final : public ControlPanelView {
public:
    // The preview reads from the object that TKVX::ensureGlobal returns, which is the same global
    // settings object the program under test changes.
    RecordingView()
        : m_preview(TKVX::ensureGlobal()) {}

    void setStatusPanel(int index, const QString &text) override {
        // Indices outside 0 to 3 are dropped.
        if (index >= 0 && index < 4)
            statusPanels[static_cast<size_t>(index)] = text;
    }
    void setUnitText(const QString &text) override { unitText = text; }
    void showCoordinates(const std::array<QString, 4> &texts) override { coordinates = texts; }
    void showMachinePosition(const std::array<QString, 4> &texts) override { machinePosition = texts; }
    void showTimeLeft(const QString &text) override { timeLeft = text; }
    QString coordinateText(int axis) const override {
        // Trimmed, so a padded display text compares as the bare value.
        return coordinates[static_cast<size_t>(axis)].trimmed();
    }
    void showRouterLocation(double x, double y) override { routerLocation = {x, y}; }
    void applyEnables(uint8_t value) override { enables = value; }
    // Both buttons are kept separately, so a test can see which of them the operator could press.
    void setPauseContinueEnabled(bool pause, bool resume) override {
        pauseEnabled = pause;
        continueEnabled = resume;
    }
    bool runEnabled() const override { return runEnable; }
    void setRunEnabled(bool enabled) override { runEnable = enabled; }
    bool initialSetupComplete() const override { return setupComplete; }
    bool fileIsLoaded() const override { return fileLoaded; }
    void setFileIsLoaded(bool loaded) override { fileLoaded = loaded; }
    // Cursor moves leave nothing to record.
    void moveCursorToPause() override {}
    void moveCursorToContinue() override {}
    // Stopping and resetting both leave the flag false, and restarting and starting both set it
    // true.
    void stopJobStopwatch() override { stopwatchRunning = false; }
    void resetJobStopwatch() override { stopwatchRunning = false; }
    void restartJobStopwatch() override { stopwatchRunning = true; }
    void startJobStopwatch() override { stopwatchRunning = true; }
    int feedRateSetting() const override { return feedRate; }
    // Values snap to the slider's ends: 10 becomes 25, and 150 becomes 100.
    void setFeedRateSetting(int percent) override { feedRate = std::clamp(percent, 25, 100); }
    void setFeedRateLabel(const QString &text) override { feedRateLabel = text; }
    bool virtualViewOn() const override { return virtualView; }
    bool fourthAxisOn() const override { return fourthAxis; }
    void clearVirtualView() override { virtualView = false; }
    void showJogTab() override { ++jogTabShown; }
    void setFileName(const QString &text) override { fileName = text; }
    // Appended in call order, so a test sees every line highlighted during a run, repeats
    // included.
    void highlightGCodeLine(int line) override { highlightedLines.append(line); }
    ToolpathPreview *preview() override { return &m_preview; }
    void displayJob(const QString &path) override { m_preview.DisplayController(path); }
    int textLineCount() const override { return textLineCountShown; }
    // Only the count is kept, and textLineCount reports it back.
    void setTextLines(const GCodeLines &lines) override { textLineCountShown = lines.count(); }
    void showWaiting(const QString &name) override {
        waitingShown = true;
        waitingFileName = name;
    }
    void hideWaiting() override { waitingShown = false; }
    void showLoadFailure(const QString &message) override { loadFailure = message; }
    // Prepended, so the latest load is recentFiles.first(); a file loaded twice appears twice.
    void rememberLoadedFile(const QString &path) override { recentFiles.prepend(path); }
    void showOperatorPrompt(const QString &text) override {
        operatorPrompt = text;
        // operatorPrompt holds the prompt showing now and is cleared on hide, while promptsShown
        // keeps every prompt ever shown, in order.
        promptsShown.append(text);
    }
    void hideOperatorPrompt() override { operatorPrompt.clear(); }
    bool modalQuestionOpen() const override { return questionOpen; }
    void showDebugPanel() override { ++debugPanelShown; }
    void refreshDebugPanel() override { ++debugPanelRefreshes; }
    void showDiagnostics() override { ++diagnosticsShown; }

    std::array<QString, 4> statusPanels;
    QString unitText;
    std::array<QString, 4> coordinates;
    std::array<QString, 4> machinePosition;
    QString timeLeft;
    std::pair<double, double> routerLocation{};
    uint8_t enables = 0;
    bool pauseEnabled = false;
    bool continueEnabled = false;
    // Starts true, so a run stays allowed until the program turns it off.
    bool runEnable = true;
    bool setupComplete = false; // a window that has not shown yet
    bool fileLoaded = false;
    bool stopwatchRunning = false;
    int feedRate = 100; // the slider's override percent
    QString feedRateLabel;
    bool virtualView = false;
    bool fourthAxis = false;
    int jogTabShown = 0;
    QString fileName;
    QList<int> highlightedLines;
    int textLineCountShown = 0;
    bool waitingShown = false;
    QString waitingFileName;
    QString loadFailure;
    QStringList recentFiles;
    QString operatorPrompt; // the prompt showing now; empty when none
    QStringList promptsShown;
    bool questionOpen = false;
    int debugPanelShown = 0;
    int debugPanelRefreshes = 0;
    int diagnosticsShown = 0;

private:
    ToolpathPreview m_preview;
};
