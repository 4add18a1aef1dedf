// Loading a job into the program: the load action, a named file, and the file pass.

#include "controller/ControlPanelCommands.h"

#include "app/ControlPanelForm.h"
#include "core/CommandStack.h"
#include "core/Dialogs.h"
#include "core/Exceptions.h"
#include "settings/PreferencesObject.h"

#include <QFile>
#include <QFileInfo>

namespace {
// Names this short cannot be a job file; they come from empty or broken command lines.
constexpr int ShortestFileName = 7;

// Built once, on first use, and shared by every later open dialog; ";;" separates the entries the
// dialog lists.
const QString &fileFilter()
{
    static const QString filter = QStringLiteral(
        "TAP file(*.tap);;NC files (*.gc);;VantorCNC files (*.dnc *.DNC);;All files (*.*)");
    return filter;
}
} // namespace

void TControlPanelCommands::LoadGCodeButtonClickTask()
{
    PromptToLoadFile = true;
    // Only stop exceptions end quietly here; any other error, such as a file LoadGCodeTask could
    // not open, still leaves this method.
    try {
        if (LoadScriptPrompt) {
            const QString chosen = Dialogs::instance().openFile(QStringLiteral("Load G Code"), QString(), fileFilter());
            if (chosen.isEmpty())
                return;
            LoadGCodeFile(chosen);
        } else {
            // From the command line: remembered now, loaded when the main window is first shown.
            if (ParamFileToLoad.size() > ShortestFileName)
                Preferences->CurrentFileTap = ParamFileToLoad;
            // The length test comes before any load: a name of seven characters or fewer, such as
            // "a.tap", is passed over without a word.
            if (GCodeFileNameWithPath.size() > ShortestFileName)
                LoadGCodeTask(GCodeFileNameWithPath);
        }
    } catch (const SoftStopException &) {
    } catch (const HardStopException &) {
    } catch (const QuitApplicationException &) {
    }
}

void TControlPanelCommands::LoadGCodeFile(const QString &pathWithName)
{
    // Existence is checked before length, so a missing short name still warns, while a short name
    // that exists returns silently and changes nothing.
    if (!QFileInfo::exists(pathWithName)) {
        Dialogs::instance().tell(QStringLiteral("File [") + pathWithName + QStringLiteral("] not found!"),
                                 QStringLiteral("/!\\ Warning"), DialogKind::Warning);
        return;
    }
    if (pathWithName.size() <= ShortestFileName)
        return;
    GCodeFileNameWithPath = pathWithName;
    GCodeFileName = QFileInfo(pathWithName).fileName();
    Preferences->CurrentFileTap = pathWithName;
    // Cleared before the task, so an open that throws leaves the form showing no loaded file.
    if (m_form)
        m_form->FileIsLoaded = false;
    Preferences->VirtualCounter = Preferences->VirtualLimit;
    LoadGCodeTask(GCodeFileNameWithPath);
}

void TControlPanelCommands::LoadGCodeTask(const QString &path)
{
    CommandStack->stopMovement = false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Error in LoadGCodeTask. Could not open ") + path + QStringLiteral(": ")
                        + file.errorString());
    int32_t lines = 0;
    // Each readLine call counts one line, a last line without a newline included; an empty file
    // gives 0.
    while (!file.atEnd()) {
        file.readLine();
        ++lines;
    }
    NumberOfGCodeLines = lines;
    // Set only after the whole file was read, so a failed open keeps the previous run file.
    RunFileWithPath = path;
    if (m_form) {
        m_form->setFileName(QStringLiteral("File: ") + GCodeFileName);
        m_form->FileIsLoaded = true;
    }
}
