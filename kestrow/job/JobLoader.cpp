// Loading a job into the program: the load action, a named file, and the file pass.

#include "job/JobLoader.h"

#include "job/JobTravel.h"

#include "controller/ControlPanelContext.h"
#include "controller/Enables.h"
#include "machine/VirtualTableSetup.h"
#include "machine/RotaryAxis.h"
#include "machine/MachineMotion.h"

#include "controller/ControlPanelView.h"
#include "controller/DrovoLink.h"
#include "core/CommandStack.h"
#include "core/Dialogs.h"
#include "core/Exceptions.h"
#include "core/HandleEvents.h"
#include "gcode/GCodeLines.h"
#include "gcode/ToolpathPreview.h"
#include "settings/PreferencesObject.h"

#include <QDataStream>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QScopeGuard>
#include <optional>
#include <utility>

Q_LOGGING_CATEGORY(lcLoad, "kestrow.load")

namespace {
// Names this short cannot be a job file; they come from empty or broken command lines.
constexpr int ShortestFileName = 7;

// The waiting window goes however a load ends.
struct HideWaiting {
    ControlPanelView *view;
    ~HideWaiting() {
        if (view)
            view->hideWaiting();
    }
};

const QString &fileFilter() {
    static const QString filter = QStringLiteral(
        "G-code files (*.tap *.nc *.gc *.gcode *.ngc *.dnc);;TAP file(*.tap);;NC files (*.gc);;"
        "VantorCNC files (*.dnc *.DNC);;All files (*.*)");
    return filter;
}
// Far above any real job, and still within memory at the load's cost per byte.
constexpr qint64 LargestJobBytes = qint64(1) << 30;

// The operator's words for what cannot be loaded at all; empty when `path` may be read.
QString notAJobFile(const QString &path) {
    if (path.trimmed().isEmpty())
        return QStringLiteral("No file name was given.");
    // A name the file system's encoding cannot hold would open some other file, or none.
    if (QFile::decodeName(QFile::encodeName(path)) != path)
        return QStringLiteral("The name %1 cannot be written in this file system's encoding.").arg(path);
    const QFileInfo info(path);
    if (info.isDir())
        return QStringLiteral("%1 is a folder, not a G-code file. Choose a file with Load G Code.").arg(path);
    if (info.exists() && !info.isFile())
        return QStringLiteral("%1 is not a regular file (a device or a pipe cannot be loaded).").arg(path);
    if (info.isFile() && info.size() > LargestJobBytes)
        return QStringLiteral("%1 is %2 MB; a G-code job larger than 1 GB is not loaded.")
            .arg(path)
            .arg(info.size() / (1024 * 1024));
    return {};
}

struct ReaderError {
    int line = 0;
    QString what;
};

// A reader's error names its line at the end and the levels it passed at the start.
std::optional<ReaderError> readerErrorOf(const std::exception_ptr &error) {
    try {
        std::rethrow_exception(error);
    } catch (const SoftStopException &) {
    } catch (const HardStopException &) {
    } catch (const Exception &e) {
        static const QRegularExpression shape(QStringLiteral(R"(^(?:Error in \w+\. )*(.*) \(line (\d+)\)$)"),
                                              QRegularExpression::DotMatchesEverythingOption);
        const QRegularExpressionMatch match = shape.match(e.message());
        if (match.hasMatch())
            return ReaderError{match.captured(2).toInt(), match.captured(1)};
    } catch (...) {
    }
    return std::nullopt;
}

QString messageOf(const std::exception_ptr &error) {
    try {
        std::rethrow_exception(error);
    } catch (const SoftStopException &) {
        return QStringLiteral("The load was stopped.");
    } catch (const HardStopException &) {
        return QStringLiteral("The load was stopped.");
    } catch (const Exception &e) {
        return e.message();
    } catch (const std::exception &e) {
        return QString::fromLocal8Bit(e.what());
    } catch (...) {
        return QStringLiteral("The file could not be read.");
    }
}

} // namespace

JobLoader::JobLoader(ControlPanelContext &panel)
    : panel(panel) {}

void JobLoader::LoadGCodeButtonClickTask() {
    panel.PromptToLoadFile = true;
    try {
        if (panel.LoadScriptPrompt) {
            panel.machineMotion().recomputeModeFlags();
            if (panel.AAxisOn && !panel.LineAAxis.ReadyToRun) {
                panel.dlgResult = static_cast<int32_t>(Dialogs::instance().ask(
                    QStringLiteral("Lathe End Points must be set before AAxis file can be loaded!"),
                    QStringLiteral("Unable to Load AAxis File"), DialogKind::Warning, DialogButton::Ok));
                return;
            }
            const QString chosen =
                Dialogs::instance().openFile(QStringLiteral("Load G Code"), QString(), fileFilter());
            if (chosen.isEmpty())
                return;
            LoadGCodeFile(chosen);
        } else {
            // From the command line: remembered now, loaded when the main window is first shown.
            if (panel.ParamFileToLoad.size() > ShortestFileName)
                panel.Preferences->CurrentFileTap = panel.ParamFileToLoad;
            if (panel.GCodeFileNameWithPath.size() > ShortestFileName)
                LoadGCodeTask(panel.GCodeFileNameWithPath);
        }
    } catch (const SoftStopException &) {
    } catch (const HardStopException &) {
    } catch (const QuitApplicationException &) {
    }
}

void JobLoader::LoadGCodeFile(const QString &pathWithName) {
    if (const QString problem = notAJobFile(pathWithName); !problem.isEmpty()) {
        Dialogs::instance().tell(problem, QStringLiteral("/!\\ Warning"), DialogKind::Warning);
        return;
    }
    if (!QFileInfo::exists(pathWithName)) {
        Dialogs::instance().tell(QStringLiteral("File [") + pathWithName + QStringLiteral("] not found!"),
                                 QStringLiteral("/!\\ Warning"), DialogKind::Warning);
        return;
    }
    if (pathWithName.size() <= ShortestFileName)
        return;
    panel.GCodeFileNameWithPath = pathWithName;
    panel.GCodeFileName = QFileInfo(pathWithName).fileName();
    // The last file offered at the next start is a file that loaded, never one that was refused.
    const auto keepLast =
        qScopeGuard([this, path = pathWithName, previous = panel.Preferences->CurrentFileTap] {
            // Loaded means loaded, whichever form it runs in (the job, or a transform's copy of it).
            panel.Preferences->CurrentFileTap = loadedJob.job() == path ? path : previous;
        });
    panel.view()->setFileIsLoaded(false);
    panel.Preferences->VirtualCounter = panel.Preferences->VirtualLimit;
    LoadGCodeTask(panel.GCodeFileNameWithPath);
}

void JobLoader::HandOff(const QString &path) {
    // The display never changes under a running job, a waiting task or a load: the file waits its turn.
    if (panel.operationUnderWay()) {
        heldHandOff = path;
        return;
    }
    LoadGCodeFile(path);
}

void JobLoader::offerHeldHandOff() {
    if (heldHandOff.isEmpty() || panel.operationUnderWay())
        return;
    const QString path = std::exchange(heldHandOff, QString());
    if (Dialogs::instance().ask(
            QStringLiteral("The file ") + path +
                QStringLiteral(" was handed over while the machine was busy. Load it now?"),
            QStringLiteral("Load G Code"), DialogKind::Confirmation,
            DialogButton::Yes | DialogButton::No) != DialogButton::Yes)
        return;
    try {
        LoadGCodeFile(path);
    } catch (const Exception &e) {
        Dialogs::instance().tell(e.message(), QStringLiteral("Error"), DialogKind::Error);
    } catch (const std::exception &e) {
        Dialogs::instance().tell(QString::fromLocal8Bit(e.what()), QStringLiteral("Error"),
                                 DialogKind::Error);
    }
}

void JobLoader::LoadGCodeTask(QString path) {
    // Every road to a load passes here: a pipe or a device must not block the program in a read.
    if (const QString problem = notAJobFile(path); !problem.isEmpty()) {
        panel.RunFileWithPath.clear();
        loadedJob.clear();
        panel.view()->setFileIsLoaded(false);
        panel.view()->showLoadFailure(problem);
        throw FileRefused(problem);
    }
    // The passes answer events: a second file handed over or a click elsewhere must not start
    // another load, a run or a move beside this one.
    if (panel.LoadInProgress)
        throw FileRefused(QStringLiteral("Another job is still being loaded: ") + path +
                          QStringLiteral(" was not loaded."));
    if (panel.RedrawInProgress)
        throw FileRefused(QStringLiteral("The picture of the job is still being drawn: ") + path +
                          QStringLiteral(" was not loaded."));
    // What a stop said was about the job this load replaces, whichever road the new file came by.
    panel.stoppedStatus.clear();
    panel.LoadInProgress = true;
    m_loadPass = 0;
    m_loadStopRequested = false;
    m_passPump.start();
    panel.view()->applyEnables(panel.Enables & Connected);
    const auto loadEnded = qScopeGuard([this] {
        panel.LoadInProgress = false;
        panel.view()->showLoadProgress(-1);
    });
    panel.CommandStack->stopMovement = false;
    panel.machineMotion().recomputeModeFlags();
    if (!panel.VirtualZeroOn && !panel.AAxisOn && panel.view()->virtualViewAvailable() &&
        (!panel.view()->initialSetupComplete() || panel.Preferences->VirtualPrompt) &&
        !panel.RunWithLastFivePoints &&
        Dialogs::instance().ask(QStringLiteral("Do you want to setup this file using virtual zero?"),
                                QStringLiteral("Confirm"), DialogKind::Confirmation,
                                DialogButton::Yes | DialogButton::No) == DialogButton::Yes) {
        panel.view()->tickVirtualViewQuietly();
        panel.VirtualZeroOn = true;
    }
    panel.view()->resetJobStopwatch();

    const HideWaiting hideWaiting{panel.view()};
    try {
        LoadWaitWindow();
        if (ToolpathPreview *view = panel.preview()) {
            panel.virtualTableSetup().virtualTable.setupComplete = false;
            panel.virtualTableSetup().virtualTable.fileLoaded = false;
            panel.virtualTableSetup().virtualTable.fileCreated = false;
            // The preview reads and draws the file in its passes and fills the text view with its lines.
            panel.view()->displayJob(path);
            panel.NumberOfGCodeLines = view->GCodeList().count();
            if (panel.view()->textLineCount() != panel.NumberOfGCodeLines)
                LoadGCodeFormStrings(view->GCodeList());
            panel.virtualTableSetup().ZeroLocation = view->ZeroLocation;
        } else {
            // Without the program's windows (a controller object on its own) only the count is needed.
            GCodeLines lines;
            lines.loadFromFile(path);
            panel.NumberOfGCodeLines = lines.count();
        }
        // The corrected copy runs only when the mesh is ready and its working file was written
        // whole for this very load; otherwise the job as loaded.
        const ToolpathPreview *view = panel.preview();
        panel.RunFileWithPath = panel.VirtualZeroOn && view &&
                                        panel.virtualTableSetup().virtualTable.setupComplete &&
                                        panel.virtualTableSetup().virtualTable.fileCreated
                                    ? panel.virtualTableSetup().virtualWorkingFile()
                                    : path;
        panel.view()->setFileIsLoaded(true);
        panel.view()->rememberLoadedFile(path);
        // On the lathe the bent copy runs, written whole by this very load; the run refuses anything else.
        if (panel.AAxisOn && !panel.VirtualZeroOn && panel.rotaryAxis().AAxisFileCreated)
            panel.RunFileWithPath = panel.rotaryAxis().aAxisWorkingFile();
        loadedJob.loaded(path, panel.RunFileWithPath, runFileRecipe());
    } catch (...) {
        // A refused file leaves nothing armed: no run file, no corrected copy of an earlier job,
        // and no picture of another job.
        panel.RunFileWithPath.clear();
        loadedJob.clear();
        if (panel.VirtualZeroOn)
            QFile::remove(panel.virtualTableSetup().virtualWorkingFile());
        panel.rotaryAxis().forgetAAxisWorkingFile();
        panel.NumberOfGCodeLines = 0;
        std::exception_ptr error = std::current_exception();
        // The reader's message carries the levels it passed ("Error in FastDisplay. Error in
        // ProcessFile. … (line 8)"): the log keeps it; the operator reads the file, the line and
        // what is wrong, and sees the line in the text.
        if (const std::optional<ReaderError> reader = readerErrorOf(error)) {
            qCWarning(lcLoad) << "load refused:" << messageOf(error);
            error = std::make_exception_ptr(Exception(QFileInfo(path).fileName() + QStringLiteral(", line ") +
                                                      QString::number(reader->line) + QStringLiteral(": ") +
                                                      reader->what));
            panel.view()->highlightGCodeLine(reader->line);
        }
        panel.view()->setFileIsLoaded(false);
        panel.view()->showLoadFailure(messageOf(error));
        LoadGCodeException(error, true);
    }
    // Told now, before anything moves: Run refuses the job with the same words.
    if (const QString problem = travelProblem(); !problem.isEmpty())
        Dialogs::instance().tell(problem +
                                     QStringLiteral(". Run will refuse it until the zero leaves it room."),
                                 QStringLiteral("Travel"), DialogKind::Warning);
}

QString JobLoader::travelProblem() const {
    const ToolpathPreview *view = panel.preview();
    // On the lathe the run file is the job bent round the axis: its own box says nothing of it.
    if (view == nullptr || panel.AAxisOn || !view->pathExtentsMm())
        return {};
    JobTravel::Box travel;
    if (DrovoLink::getMachineTravel(travel.min, travel.max) != 0)
        return {};
    const ToolpathPreview::PathExtents &extents = *view->pathExtentsMm();
    return JobTravel::problem(QFileInfo(panel.GCodeFileNameWithPath).fileName(), {extents.min, extents.max},
                              panel.runOffset, travel);
}

std::optional<std::array<double, 4>> JobLoader::travelInJobFrame() const {
    if (panel.AAxisOn || panel.CommandStack->Status.IsConnected == 0)
        return std::nullopt;
    JobTravel::Box travel;
    if (DrovoLink::getMachineTravel(travel.min, travel.max) != 0)
        return std::nullopt;
    return std::array<double, 4>{travel.min[0] - panel.runOffset[0], travel.min[1] - panel.runOffset[1],
                                 travel.max[0] - panel.runOffset[0], travel.max[1] - panel.runOffset[1]};
}

std::optional<std::array<double, 4>> JobLoader::machineZeroInJobFrame() const {
    const TStatusStructure &status = panel.CommandStack->Status;
    if (status.IsConnected == 0)
        return std::nullopt;
    std::array<double, 4> zero{};
    for (std::size_t i = 0; i < 4; ++i) {
        // A negative step size only says the motor turns the other way.
        const double steps = panel.drovoConfiguration.StepsPerUnit[i];
        const double machine = steps != 0 ? status.RawPositionInSteps[i] / steps : 0;
        // The reported position less the machine's is where the machine's zero is reported.
        zero[i] = status.Position[i] - machine - panel.runOffset[i];
    }
    return zero;
}

LoadedJob::Recipe JobLoader::runFileRecipe() const {
    LoadedJob::Recipe recipe;
    QDataStream inputs(&recipe.inputs, QIODevice::WriteOnly);
    const auto write = [&inputs](const TAxes &axes) {
        for (const double value : axes)
            inputs << value;
    };
    if (panel.VirtualZeroOn) {
        // The corrected copy follows the probed mesh.
        recipe.form = LoadedJob::Recipe::Form::VirtualTable;
        for (const TAxes &point : panel.Triangles.VirtualAxes())
            write(point);
    } else if (panel.AAxisOn) {
        // The bent copy follows the lathe's line, how the lathe and router are mounted, the mirror,
        // the cut depth and the job's zero.
        recipe.form = LoadedJob::Recipe::Form::AAxis;
        inputs << static_cast<int>(panel.Preferences->getMountPosition())
               << static_cast<int>(panel.Preferences->getRouterPosition())
               << panel.Preferences->AAxisMirrorImage << panel.Preferences->LatheCutDepthOffset
               << panel.machineMotion().getAAxisLatheRadius() << panel.machineMotion().getAAxisLatheRadius2();
        write(panel.LineAAxis.PivotPoint());
        write(panel.LineAAxis.EndPoint());
        write(panel.runOffset);
    }
    return recipe;
}

void JobLoader::setRunFile(const QString &file) {
    panel.RunFileWithPath = file;
    loadedJob.useRunFile(file, runFileRecipe());
}

void JobLoader::LoadGCodeFormStrings(const GCodeLines &lines) {
    panel.view()->setTextLines(lines);
}

void JobLoader::LoadWaitWindow() {
    panel.view()->setFileName(QStringLiteral("File: ") + panel.GCodeFileName);
    panel.view()->showWaiting(panel.GCodeFileName);
    handleEvents(3);
}

void JobLoader::LoadGCodeException(const std::exception_ptr &error, bool raiseIt) {
    try {
        std::rethrow_exception(error);
    } catch (const SoftStopException &) {
    } catch (const HardStopException &) {
    } catch (const QuitApplicationException &) {
    } catch (const ToldException &) {
        if (raiseIt)
            throw;
    } catch (const Exception &e) {
        if (!raiseIt)
            return;
        if (e.message().contains(QStringLiteral("drovogcodecompiler"), Qt::CaseInsensitive)) {
            panel.AppMustClose = true;
            throw Exception(
                e.message() + QStringLiteral("\r\n\r\nApplication Must Close to clear memory.") +
                QStringLiteral(" Please restart controller and reset USB plug on PC before restarting "
                               "control panel."));
        }
        // The file was refused; the controller keeps what it holds.
        throw FileRefused(e.message());
    }
}

bool JobLoader::LoadGCodeToDLL(const QString &path) {
    const HideWaiting hideWaiting{panel.view()};

    bool loaded = false;
    try {
        panel.CommandStack->stopMovement = false;
        ToolpathPreview *view = panel.preview();
        const bool setupComplete = view && panel.virtualTableSetup().virtualTable.setupComplete;
        const bool fileLoaded = view && panel.virtualTableSetup().virtualTable.fileLoaded;
        const bool formHasFile = panel.view()->fileIsLoaded();
        if (path.size() > 4 && (!formHasFile || (panel.VirtualZeroOn && setupComplete && !fileLoaded) ||
                                (fileLoaded && !panel.VirtualZeroOn)))
            panel.Preferences->CurrentFileTemp.clear();
        LoadWaitWindow();

        // From here the controller's old program is being replaced: it is no longer any file's.
        loadedJob.controllerForgot();
        int32_t result = DrovoLink::motionStreamStartLoad(path);
        if (result != 0) {
            handleEvents(3);
            if (panel.CommandStack->Status.IsConnected == 0)
                panel.ConnectAndSetConfiguration(false);
            result = DrovoLink::motionStreamStartLoad(path);
        }
        // A load that started is in progress at the controller once the status says so; read it first,
        // or the wait below would end before it began.
        panel.CommandStack->updateStatus();
        panel.CommandStack->WaitWhile(TCommandStack::WhileLoadInProgress);
        panel.CommandStack->updateStatus();

        // A load counts only when the call was taken and the controller reports the program loaded:
        // a refused call leaves the flag of the program it held before, which is another file.
        const TStatusStructure &status = panel.CommandStack->Status;
        if (result == 0 && status.MotionStreamIsLoaded != 0) {
            panel.PromptToLoadFile = false;
            const QString text = QStringLiteral("File: ") + panel.GCodeFileName +
                                 panel.FormatDuration(status.MotionStreamJobDuration);
            panel.view()->setFileName(text);
            panel.view()->setFileIsLoaded(true);
            panel.view()->highlightGCodeLine(1);
            if (view)
                panel.virtualTableSetup().virtualTable.fileLoaded = setupComplete && panel.VirtualZeroOn;
            panel.Preferences->CurrentFileTemp = path;
            loadedJob.controllerLoaded(path);
            loaded = true;
        } else {
            QString reason = QString::fromLocal8Bit(
                status.ErrorMessage, qstrnlen(status.ErrorMessage, sizeof status.ErrorMessage));
            if (reason.isEmpty() && result != 0)
                reason = QStringLiteral("The controller refused to load ") + path;
            // As a machine tool says it: the file, the line, what is wrong with it.
            static const QString LinePrefix = QStringLiteral("Error on line ");
            if (reason.startsWith(LinePrefix))
                reason = QStringLiteral("%1 cannot be run: line %2")
                             .arg(QFileInfo(path).fileName(), reason.mid(LinePrefix.size()));
            // The compiler itself failed: the same road as a failure raised inside the load.
            if (reason.contains(QStringLiteral("drovogcodecompiler"), Qt::CaseInsensitive))
                throw Exception(QStringLiteral("load error: ") + reason);
            Dialogs::instance().tell(QStringLiteral("load error: ") + reason, QStringLiteral("Load Error"),
                                     DialogKind::Error);
        }
    } catch (...) {
        LoadGCodeException(std::current_exception(), true);
    }
    return loaded;
}

void JobLoader::passProgress(int linesDone, int linesTotal) {
    if (linesDone == 0) {
        passStarted();
        return;
    }
    if (!panel.LoadInProgress) {
        if (m_redrawAnswer != RedrawAnswer::None && loadAnswerDue())
            answerDuringRedraw();
        return;
    }
    if (!loadAnswerDue())
        return;
    if (linesTotal > 0) {
        // A load reads the file once and draws it twice.
        constexpr int LoadPasses = 3;
        const int pass = std::clamp(m_loadPass, 1, LoadPasses);
        const qint64 done = static_cast<qint64>(pass - 1) * linesTotal + linesDone;
        panel.view()->showLoadProgress(
            static_cast<int>(std::min<qint64>(99, done * 100 / (qint64(LoadPasses) * linesTotal))));
    }
    answerDuringLoad();
}

void JobLoader::passStarted() {
    m_passPump.start();
    if (panel.LoadInProgress) {
        ++m_loadPass;
        return;
    }
    if (m_redrawAnswer != RedrawAnswer::None)
        return;
    // A redraw answers events too, and holds off whatever could start beside it, as a load does:
    // a run, a load or a move begun half-way through would run under the unfinished pass. Inside
    // an operation (a run's wait, a question), the operation keeps what a click asked of it (a
    // stop, a pause) and acts on it once the picture is drawn; the controller is stopped at the
    // click itself.
    const bool alone = !runUnderWay(panel.RunState) && panel.CommandStack->CommandStateStackPointer == 0;
    m_redrawAnswer = alone ? RedrawAnswer::Alone : RedrawAnswer::InsideOperation;
    panel.RedrawInProgress = alone;
    panel.view()->applyEnables(panel.Enables & Connected);
}

void JobLoader::passEnded() {
    if (m_redrawAnswer == RedrawAnswer::None)
        return;
    m_redrawAnswer = RedrawAnswer::None;
    panel.RedrawInProgress = false;
    panel.view()->applyEnables(panel.Enables);
}

void JobLoader::answerDuringRedraw() {
    // A stop or another failure saved for the operation below stays saved for it.
    handleEvents(0);
    if (panel.ClosingDown)
        throw QuitApplicationException(QStringLiteral("The program is closing."));
}

void JobLoader::keepAnsweringDuringLoad() {
    if (panel.LoadInProgress && loadAnswerDue())
        answerDuringLoad();
}

bool JobLoader::loadAnswerDue() {
    if (m_passPump.isValid() && m_passPump.elapsed() < PassPumpIntervalMs)
        return false;
    m_passPump.start();
    return true;
}

void JobLoader::answerDuringLoad() {
    panel.CommandStack->answerEvents();
    if (panel.ClosingDown)
        throw QuitApplicationException(QStringLiteral("The program is closing."));
    if (m_loadStopRequested)
        throw HardStopException(QStringLiteral("The load was stopped."));
}
