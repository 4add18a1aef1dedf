// Runs one job on the simulated machine as the program does, answering every question with OK,
// until it ends — or until a test kills it, as a crash or a power cut would end the program.
// Arguments: the storage folder, the job file.

#include "panel/ControlPanelCommands.h"
#include "core/Dialogs.h"
#include "gcode/KVX.h"
#include "settings/PreferencesObject.h"
#include "support/RecordingView.h"
#include "support/ScriptedMachineDialogs.h"

#include <QApplication>

#include <cstdio>

namespace {

class OperatorSaysOk final : public Dialogs {
public:
    DialogButton ask(const QString &, const QString &, DialogKind, DialogButtons buttons) override {
        return buttons.testFlag(DialogButton::Yes) ? DialogButton::Yes : DialogButton::Ok;
    }
    QString openFile(const QString &, const QString &, const QString &) override { return {}; }
    QString saveFile(const QString &, const QString &, const QString &) override { return {}; }
};

} // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s STORAGE_FOLDER JOB\n", argv[0]);
        return 2;
    }
    Dialogs::install(std::make_unique<OperatorSaysOk>());
    RecordingView view;
    TControlPanelCommands::Environment environment;
    environment.programsFolder = QStringLiteral(KESTROW_BIN_DIR "/");
    environment.startupFolder = QString::fromLocal8Bit(argv[1]) + QLatin1Char('/');
    TControlPanelCommands commands(environment, &view, std::make_unique<ScriptedMachineDialogs>());
    if (commands.quitApplication)
        return 3;
    commands.getPreferences().MouseMovesOn = false;
    TKVX::ensureGlobal().UnitSize = EuMillimeter;
    commands.UpdateUnits();
    commands.PromptToDetectTouchplate = false;
    commands.LoadGCodeFile(QString::fromLocal8Bit(argv[2]));
    if (commands.RunFileWithPath.isEmpty())
        return 4;
    std::fprintf(stdout, "running\n");
    std::fflush(stdout);
    commands.actRunFileExecute();
    return 0;
}
