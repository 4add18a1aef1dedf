#pragma once

// The running job's journal, the offer to resume a job that did not end, and running the loaded
// job from a chosen line.

#include "core/GlobalObjects.h"
#include "job/JobJournal.h"

#include <QString>

#include <optional>

class ControlPanelContext;

class JobResume {
public:
    explicit JobResume(ControlPanelContext &panel);

    struct ResumePlan {
        int line = 0;
        QString workingFile;
        // Where the resume line starts (reported coordinates, mm), when a move came before it.
        std::optional<TAxes> start;
        // mm/s for the way down to it.
        double descentSpeed = 0;
    };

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
    // The plan runFromLine set, taken by the run it starts.
    std::optional<ResumePlan> takePlan() { return std::exchange(m_resume, std::nullopt); }
    void approachResumePoint(const ResumePlan &plan);
    void descendToResumePoint(const ResumePlan &plan);
    void startJournal();
    void journalTick();
    void endJournal();

private:
    ControlPanelContext &panel;
    // Set by runFromLine, taken by the next run.
    std::optional<ResumePlan> m_resume;
    qint64 m_journalWrittenMs = 0;
    bool m_journalOpen = false;
};
