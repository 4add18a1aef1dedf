#pragma once

// The view of a program without a window (a test, a tool): every call is taken and nothing is
// shown, and what the logic reads gives the neutral answer: no file shown, no box ticked, no
// question open, the full feed rate. The logic then speaks to one view whether a window exists or
// not, and asks hasView() only where having no window changes what it does.

#include "controller/ControlPanelView.h"

class NullControlPanelView final : public ControlPanelView {
public:
    // One for the whole program: it holds nothing.
    static NullControlPanelView &instance();

    void setStatusPanel(int, const QString &) override {}
    void setUnitText(const QString &) override {}
    void showCoordinates(const std::array<QString, 4> &) override {}
    QString coordinateText(int) const override { return {}; }
    void showRouterLocation(double, double) override {}
    void applyEnables(uint8_t) override {}
    void setPauseContinueEnabled(bool, bool) override {}
    bool runEnabled() const override { return false; }
    void setRunEnabled(bool) override {}
    void setControlEnabled(QObject *, bool) override {}
    bool initialSetupComplete() const override { return false; }
    bool fileIsLoaded() const override { return false; }
    void setFileIsLoaded(bool) override {}
    void moveCursorToPause() override {}
    void moveCursorToContinue() override {}
    void stopJobStopwatch() override {}
    void resetJobStopwatch() override {}
    void restartJobStopwatch() override {}
    void startJobStopwatch() override {}
    int feedRateSetting() const override;
    void setFeedRateSetting(int) override {}
    void setFeedRateLabel(const QString &) override {}
    bool virtualViewOn() const override { return false; }
    bool fourthAxisOn() const override { return false; }
    void clearVirtualView() override {}
    void showJogTab() override {}
    void setFileName(const QString &) override {}
    void highlightGCodeLine(int) override {}
    ToolpathPreview *preview() override { return nullptr; }
    void displayJob(const QString &) override {}
    int textLineCount() const override { return 0; }
    void setTextLines(const GCodeLines &) override {}
    void showWaiting(const QString &) override {}
    void hideWaiting() override {}
    void showLoadFailure(const QString &) override {}
    void rememberLoadedFile(const QString &) override {}
    void showOperatorPrompt(const QString &) override {}
    void hideOperatorPrompt() override {}
    bool modalQuestionOpen() const override { return false; }
    void showDebugPanel() override {}
    void refreshDebugPanel() override {}
    void showDiagnostics() override {}
};
