// Kestrow: the control panel of the CNC router.

#include "app/ApplicationWindows.h"
#include "app/ControlPanelForm.h"
#include "app/QtDialogs.h"
#include "app/ReleaseNotesForm.h"
#include "app/SingleInstance.h"
#include "app/StartUp.h"
#include "panel/ControlPanelCommands.h"
#include "core/Dialogs.h"

#include "settings/AdminPassword.h"
#include "settings/Files.h"
#include "settings/InstallationFolder.h"

#include <QApplication>
#include <QTextStream>

#include <memory>

// Tools outside the program look these up by name in the running executable; taking their
// addresses keeps the linker from dropping them.
[[maybe_unused]] static auto *const exportedFolderPath = &DetermineInstallationFolderPath;
[[maybe_unused]] static auto *const exportedProgramsPath = &DetermineInstallationProgramsPath;

namespace {
// How long a later instance waits for the running one to take its file before giving up.
constexpr int HandOffTimeoutMs = 5000;
// How long --check-controller gives a controller to answer.
constexpr int ControllerCheckWaitMs = 5000;
constexpr char AdminPasswordOption[] = "--admin-password-hash";

// An administrator's new password for the configuration editor: read from standard input (so it is
// in no command line a process list shows) and printed only as the record the preferences keep.
int printAdminPasswordRecord() {
    const QString password = QTextStream(stdin).readLine();
    if (password.isEmpty()) {
        QTextStream(stderr) << "No password was given on standard input." << Qt::endl;
        return 1;
    }
    QTextStream(stdout) << "AdminPasswordHash=" << AdminPassword::makeRecord(password) << Qt::endl;
    return 0;
}

// Checks an installation: the library and a controller that answers.
int printControllerCheck() {
    const ControllerCheck check = checkController(ControllerCheckWaitMs);
    QTextStream(stdout) << check.text << Qt::endl;
    return check.connected ? 0 : 1;
}

} // namespace

int main(int argc, char *argv[]) {
    // The terminal's answers need no display, no window and no question.
    if (argc == 2) {
        const QByteArray option(argv[1]);
        if (option == AdminPasswordOption || option == CheckControllerOption) {
            QCoreApplication terminal(argc, argv);
            return option == AdminPasswordOption ? printAdminPasswordRecord() : printControllerCheck();
        }
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("CNC Pikora Control Panel"));
    Dialogs::install(std::make_unique<QtDialogs>());

    // Before anything else: a program talking to the wrong library could drive the machine wrongly.
    if (const auto problem = checkLibraryVersion(reportedLibraryVersion())) {
        // Also on the terminal: a start from a script or a shortcut with a console leaves a trace.
        qCritical().noquote() << *problem;
        Dialogs::instance().tell(*problem, QStringLiteral("CNC Pikora Control Panel"), DialogKind::Error);
        return 2;
    }

    const QStringList arguments = app.arguments().mid(1);
    // The name is claimed before the connection loop: a second start while the first still asks
    // for the controller hands its file over instead of starting a second program.
    SingleInstance singleInstance;
    QString instanceError;
    switch (singleInstance.claimOrHandOff(SingleInstance::handOffText(arguments), HandOffTimeoutMs,
                                          &instanceError)) {
    case SingleInstance::Start::HandedOff:
        return 0;
    case SingleInstance::Start::Unavailable:
        qWarning().noquote() << "Running without the single-instance hand-off:" << instanceError;
        break;
    case SingleInstance::Start::Claimed:
        break;
    }

    checkFolders(TPaths::App);
    // The release notes window reads the storage folder's copy; a fresh install has none yet.
    QString notesProblem;
    if (!TReleaseNotesForm::provideFile(ReleaseNotesFileWithPath(TPaths::App, DocumentsRoot::Shared),
                                        &notesProblem))
        qWarning().noquote() << "The release notes could not be written:" << notesProblem;
    TControlPanelForm::Options options;
    options.programsFolder = installationProgramsPath();
    options.startupFolder = StartupPath(TPaths::App, DocumentsRoot::User);
    options.arguments = arguments;
    auto mainWindow = std::make_unique<TControlPanelForm>(options);
    // Destroyed before the main window: docked windows sit inside it.
    ApplicationWindows windows(mainWindow.get());
    if (mainWindow->commands()->quitApplication)
        return 0;
    mainWindow->attachWindows(&windows);

    singleInstance.setHandler([&mainWindow](const QString &text) { mainWindow->CheckMsg(text); });
    mainWindow->show();
    return app.exec();
}
