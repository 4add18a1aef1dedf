// Time left, the job journal, and running a job again from one of its lines — after a crash or
// a power cut (offered at the next start), or when the operator asks.

#include "job/JobResume.h"

#include "controller/ControlPanelContext.h"
#include "job/JobLoader.h"
#include "machine/MachineMotion.h"

#include "controller/ControlPanelView.h"
#include "controller/MachineDialogs.h"
#include "core/CommandStack.h"
#include "core/Dialogs.h"
#include "core/Exceptions.h"
#include "gcode/KVX.h"
#include "gcode/ToolpathPreview.h"
#include "job/ResumeProgram.h"
#include "settings/AtomicFile.h"

#include <QDateTime>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QTimer>
#include <algorithm>

Q_DECLARE_LOGGING_CATEGORY(lcController)

namespace {

constexpr qint64 JournalIntervalMs = 1000;

// The reported position less the machine's own (its step counters), mm: the zero the operator set.
TAxes zeroShiftOf(const TStatusStructure &status, const TConfigurationStructure &configuration) {
    TAxes shift{};
    for (int i = 0; i < 4; ++i) {
        // A negative step size only says the motor turns the other way.
        const double steps = configuration.StepsPerUnit[i];
        if (steps != 0)
            shift[static_cast<std::size_t>(i)] = status.Position[i] - status.RawPositionInSteps[i] / steps;
    }
    return shift;
}

} // namespace

JobResume::JobResume(ControlPanelContext &panel)
    : panel(panel) {}

JobJournal JobResume::jobJournal() const {
    return JobJournal(panel.environment().startupFolder + QStringLiteral("RunJournal.txt"));
}

void JobResume::startJournal() {
    m_journalOpen = true;
    m_journalWrittenMs = 0;
    journalTick();
}

void JobResume::journalTick() {
    if (!m_journalOpen)
        return;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (m_journalWrittenMs != 0 && now - m_journalWrittenMs < JournalIntervalMs)
        return;
    m_journalWrittenMs = now;
    const TStatusStructure &status = panel.CommandStack->Status;
    const QFileInfo info(panel.GCodeFileNameWithPath);
    JobJournalRecord record;
    record.path = panel.GCodeFileNameWithPath;
    record.size = info.size();
    record.modified = info.lastModified();
    record.zeroShift = zeroShiftOf(status, panel.drovoConfiguration);
    record.runOffset = panel.runOffset;
    record.inches = TKVX::ensureGlobal().UnitSize == UsInches;
    record.lines = std::max(1, panel.NumberOfGCodeLines);
    record.line = std::clamp(status.MotionStreamLineNumber, 0, record.lines - 1);
    record.position = panel.CommandStack->getPosition();
    try {
        jobJournal().write(record);
    } catch (const Exception &e) {
        // The job goes on without its journal; a resume is then only by hand.
        qCWarning(lcController) << e.message();
        panel.DebugList.append(QStringLiteral("Journal : ") + e.message());
    }
}

void JobResume::endJournal() {
    if (!m_journalOpen)
        return;
    m_journalOpen = false;
    jobJournal().remove();
}

bool JobResume::offerResume() {
    const JobJournal journal = jobJournal();
    const std::optional<JobJournalRecord> record = journal.read();
    if (!record) {
        // Nothing there, or no whole record: nothing that could be resumed safely.
        journal.remove();
        return false;
    }
    const QString name = QFileInfo(record->path).fileName();
    const DialogButton answer = Dialogs::instance().ask(
        QStringLiteral("The job %1 stopped at line %2 of %3. Resume from there?")
            .arg(name)
            .arg(record->line + 1)
            .arg(record->lines),
        QStringLiteral("Resume job?"), DialogKind::Confirmation, DialogButton::Yes | DialogButton::No);
    if (answer != DialogButton::Yes) {
        journal.remove();
        return false;
    }
    if (!record->fileUnchanged()) {
        journal.remove();
        Dialogs::instance().tell(
            QStringLiteral("The job %1 has changed or is gone since it stopped, so it is not "
                           "resumed. Load it and use Run from line to go on by hand.")
                .arg(record->path),
            QStringLiteral("Resume job"), DialogKind::Warning);
        return false;
    }
    TKVX::ensureGlobal().UnitSize = record->inches ? UsInches : EuMillimeter;
    panel.UpdateUnits();
    panel.jobLoader().LoadGCodeFile(record->path);
    if (panel.GCodeFileNameWithPath != record->path || panel.RunFileWithPath.isEmpty()) {
        // The load told why it failed; the journal stays for a later try.
        return true;
    }
    // The zero the operator had set, against the machine's own position.
    panel.CommandStack->RunCommand([this, shift = record->zeroShift] {
        panel.CommandStack->updateStatus();
        const TAxes named = zeroShiftOf(panel.CommandStack->Status, panel.drovoConfiguration);
        TAxes position = panel.CommandStack->getPosition();
        for (std::size_t i = 0; i < 4; ++i)
            position[i] += shift[i] - named[i];
        panel.machineMotion().setPosition(position);
    });
    panel.machineMotion().setOffset(record->runOffset);
    panel.PromptToDetectTouchplate = false;
    // The run starts once the window is up and the event loop turns.
    QTimer::singleShot(0, &panel.eventReceiver(), [this, line = record->line] { runFromLine(line); });
    return true;
}

void JobResume::RunFromLineClick() {
    if (panel.RunFileWithPath.isEmpty() || panel.NumberOfGCodeLines <= 0) {
        Dialogs::instance().tell(QStringLiteral("Load a job first: there is nothing to run from a line."),
                                 QStringLiteral("Run from line"), DialogKind::Information);
        return;
    }
    const std::optional<int> line = panel.machineDialogs().askRunFromLine(panel.NumberOfGCodeLines, 1);
    if (line)
        runFromLine(*line - 1);
}

void JobResume::runFromLine(int line) {
    try {
        panel.machineMotion().recomputeModeFlags();
        if (panel.RunFileWithPath.isEmpty() || panel.GCodeFileNameWithPath.isEmpty())
            throw Exception(QStringLiteral("Load a job first: there is nothing to run from a line."));
        if (panel.VirtualZeroOn || panel.AAxisOn)
            throw Exception(
                QStringLiteral("Run from line runs the job as it is loaded: switch the Virtual and "
                               "A Axis boxes off first."));
        const QList<QByteArray> lines = ResumeProgram::readLines(panel.GCodeFileNameWithPath);
        const ResumeProgram::State state = ResumeProgram::stateBefore(lines, line);
        ResumePlan plan;
        plan.line = line;
        std::optional<ResumeProgram::Point> startInFile;
        if (ToolpathPreview *view = panel.preview()) {
            const double unit = TKVX::ensureGlobal().UnitSize == UsInches ? 25.4 : 1.0;
            std::optional<std::array<double, 4>> at;
            // Segment lines count from 1: those up to `line` end before the resume line starts.
            for (const PathSegment &segment : view->pathSegments()) {
                if (segment.line > line)
                    break;
                at = segment.end;
            }
            if (at) {
                TAxes start{};
                ResumeProgram::Point inFile{};
                const double fileUnit = state.inches ? 25.4 : 1.0;
                for (std::size_t i = 0; i < 3; ++i) {
                    const double mm = (*at)[i] * unit;
                    start[i] = panel.runOffset[i] + mm;
                    inFile[i] = mm / fileUnit;
                }
                start[3] = panel.runOffset[3] + (*at)[3];
                inFile[3] = (*at)[3];
                plan.start = start;
                startInFile = inFile;
            }
        }
        const QByteArray text = ResumeProgram::workingFile(lines, line, startInFile);
        plan.workingFile = panel.environment().startupFolder + QStringLiteral("rTemp.tap");
        AtomicFile::write(plan.workingFile, text);

        // The way down is a move toward the material: never faster than such a jog.
        panel.machineMotion().CheckStepJog(2, -1);
        const double jogSpeed = panel.JogVelocityPercentage / 100.0 * panel.drovoConfiguration.Max3DVelocity;
        plan.descentSpeed = jogSpeed / 4;
        if (state.feed && *state.feed > 0)
            plan.descentSpeed = std::min(jogSpeed, *state.feed * (state.inches ? 25.4 : 1.0) / 60.0);
        m_resume = plan;
        panel.stoppedStatus.clear();
        panel.CommandStack->RunCommand([this] { panel.PerformRun(); });
    } catch (const Exception &e) {
        Dialogs::instance().tell(e.message(), QStringLiteral("Run from line"), DialogKind::Error);
    }
    m_resume.reset();
}

void JobResume::approachResumePoint(const ResumePlan &plan) {
    panel.machineMotion().CheckStepJog(0, +1);
    const double speed = panel.JogVelocityPercentage / 100.0 * panel.drovoConfiguration.Max3DVelocity;
    // With nothing moved before the resume line the job starts as any run does, above its zero:
    // the controller plans the first move from there, so from anywhere else that move would slant
    // (down into the work, for a job that begins with a plunge).
    TAxes above = plan.start.value_or(panel.runOffset);
    TAxes rise = panel.CommandStack->getPosition();
    panel.machineMotion().setClearancePosition(rise, above, MachineMotion::ClearanceCheck::Always,
                                               MachineMotion::WorkAllowance::With);
    panel.machineMotion().MoveToPositionWithDetails(speed, rise, AxesMaskXYZ);
    panel.machineMotion().MoveToPositionWithDetails(speed, above, AxesMaskXYZ);
}

void JobResume::descendToResumePoint(const ResumePlan &plan) {
    if (plan.start)
        panel.machineMotion().MoveToPositionWithDetails(plan.descentSpeed, *plan.start, AxesMaskXYZ);
}
