#pragma once

// Loading a job: the file chosen or handed over, read and drawn while the program keeps answering,
// the transforms' copies written, and the file handed to the controller. It keeps the loaded job,
// the one answer to what a run hands to the controller.

#include "job/LoadedJob.h"

#include <QElapsedTimer>
#include <QString>

#include <exception>

class ControlPanelContext;
class GCodeLines;

class JobLoader {
public:
    explicit JobLoader(ControlPanelContext &panel);

    // The job as loaded, its run file with what that file was made from, and the file the
    // controller's program was compiled from. A run loads again whenever the controller does not
    // hold the file to run as it is now, or the file was made from other settings than today's.
    LoadedJob loadedJob;
    // A file handed over by a later instance while a job ran or a task waited: offered once idle.
    QString heldHandOff;

    void LoadGCodeButtonClickTask();
    void LoadGCodeFile(const QString &pathWithName);
    // Takes its own copy of the name: callers pass GCodeFileNameWithPath, which a load asked for
    // while this one answers events may change.
    void LoadGCodeTask(QString path);
    // Loads a handed-over file now, or holds it while the machine is busy.
    void HandOff(const QString &path);
    void offerHeldHandOff();
    // What a run file made now would be made from: the form the boxes ask for and the inputs of
    // its transform.
    LoadedJob::Recipe runFileRecipe() const;
    // The loaded job now runs as `file` (the job itself, or a transform's copy already made for it).
    void setRunFile(const QString &file);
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
    // What keeps the loaded job from fitting the machine's travel with the current zero, as the
    // operator reads it; empty when it fits or cannot be known (no picture, the A axis bends it, no
    // controller to ask).
    QString travelProblem() const;
    // The machine's travel in X and Y as job coordinates (millimetres) with the current zero; none
    // on the lathe, whose picture is the job unrolled, or when the controller does not say.
    std::optional<std::array<double, 4>> travelInJobFrame() const;
    // Where the machine's own zero (its step counters' zero) lies in job coordinates with the
    // current zero, when the controller is connected.
    std::optional<std::array<double, 4>> machineZeroInJobFrame() const;
    // A stop while a load answers events ends the load at its next step.
    void requestLoadStop(bool requested) { m_loadStopRequested = requested; }
    // A redraw answers events: the keys may do no more than the buttons meanwhile.
    bool redrawAnswering() const { return m_redrawAnswer != RedrawAnswer::None; }

private:
    // The display passes' answers to events while a job loads.
    bool loadAnswerDue();
    void answerDuringLoad();
    void passStarted();
    void answerDuringRedraw();
    ControlPanelContext &panel;
    QElapsedTimer m_passPump;
    // How the redraw under way answers events: not at all (no redraw, or a load's own passes),
    // alone (RedrawInProgress), or inside an operation, whose own wait acts on what a click asked.
    enum class RedrawAnswer { None, Alone, InsideOperation };
    RedrawAnswer m_redrawAnswer = RedrawAnswer::None;
    int m_loadPass = 0;
    bool m_loadStopRequested = false;
};
