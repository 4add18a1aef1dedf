/*
 * Collects a diagnostic report from the command stack's last status record and the system, tries
 * to load a test job into the controller, saves the results and uploads them. RunDiagnostic fills
 * m_results item by item, passing each line to the caller's `show`, then calls TryToLoadAFile and
 * writes the results file. SendInfo later posts the same m_results as a query, so it sends
 * whatever the last run gathered. The test load runs inside the command stack's RunCommand and
 * waits on the event loop.
 */
#include "diagnostics/DiagnosticTest.h"

#include "panel/ControlPanelCommands.h"
#include "controller/DrovoLink.h"
#include "core/CommandStack.h"
#include "core/Exceptions.h"
#include "core/HandleEvents.h"
#include "settings/AtomicFile.h"
#include "settings/Files.h"
#include "settings/InstallationFolder.h"
#include "web/VersionText.h"
#include "web/WebClient.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSysInfo>

Q_LOGGING_CATEGORY(lcDiagnostics, "kestrow.diagnostics")

DiagnosticTest::Files DiagnosticTest::Files::standard() {
    return {installationFolderPath(DocumentsRoot::User, QString()) +
                QStringLiteral("/CNC Pikora/Diagnostic.tap"),
            ApplicationStoragePath(TPaths::App, DocumentsRoot::User, QString()) +
                QStringLiteral("DiagnosticResults.kvx")};
}

DiagnosticTest::DiagnosticTest(TControlPanelCommands &commands, WebClient &client, Files files)
    : m_commands(commands)
    , m_client(client)
    , m_files(std::move(files)) {}

QString DiagnosticTest::operatingSystemName() {
    return QSysInfo::prettyProductName() + QStringLiteral(" (") + QSysInfo::kernelType() + u' ' +
           QSysInfo::kernelVersion() + u' ' + QSysInfo::currentCpuArchitecture() + u')';
}

void DiagnosticTest::RunDiagnostic(const std::function<void(const QString &)> &show) {
    const TStatusStructure &status = m_commands.CommandStack->Status;
    // Stores the normalised value in the given field and shows the prefix with that stored value,
    // so what is shown matches what is saved and sent.
    auto report = [&show](QString &item, const QString &prefix, const QString &value) {
        item = TDiagnosticResults::item(value);
        show(prefix + item);
    };
    TDiagnosticResults &r = m_results;
    report(r.isconnected, QStringLiteral("Is Connected = "), QString::number(status.IsConnected));
    report(r.controllerid, QStringLiteral("Controller ID = "), QString::number(status.HardwareSerialNumber));
    report(r.softwareversion, QStringLiteral("Control Panel Version = "),
           QString::fromLatin1(VersionText::ProgramVersion));
    report(r.modelnum, QStringLiteral("Model Number = "), QString::number(status.ModelNumber));
    report(r.firmware, QStringLiteral("Firmware = "), QString::number(status.FirmwareVersionInstalled));
    report(r.isprobepinactive, QStringLiteral("Is Probe Pin Activated = "),
           QString::number(status.IsProbePinActivated));
    report(r.isprobepinopen, QStringLiteral("Is Probe Pin Open = "),
           QString::number(status.IsProbeInputPinOpen));
    report(r.osname, QStringLiteral("Operating System = "), operatingSystemName());
    // The load comes after the status items, so its own progress line appears between them and its
    // result.
    const QString loaded = TryToLoadAFile(show);
    report(r.loadfileresults, QStringLiteral("Load File Results = "), loaded);
    // The date is stored for the file and the upload but not shown.
    r.datesent = TDiagnosticResults::item(QDateTime::currentDateTime().toString(Qt::TextDate));

    // A failed save is only shown; the results stay in memory for SendInfo.
    const QString failure = CreateTestFile(r);
    if (!failure.isEmpty())
        show(QStringLiteral("The results could not be saved: ") + failure);
}

void DiagnosticTest::ensureTestJob() const {
    // An existing file at the test job path is kept as it is; only a missing one is written from
    // the program's resource.
    if (QFileInfo(m_files.testJob).isFile())
        return;
    QFile own(QStringLiteral(":/diagnostics/Diagnostic.tap"));
    if (!own.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("The program's copy of Diagnostic.tap is missing."));
    const QString folder = QFileInfo(m_files.testJob).absolutePath();
    if (!QDir().mkpath(folder))
        throw Exception(QStringLiteral("Could not create the folder ") + folder);
    AtomicFile::write(m_files.testJob, own.readAll());
}

QString DiagnosticTest::TryToLoadAFile(const std::function<void(const QString &)> &show) {
    show(QStringLiteral("Trying to load Diagnostic file..."));
    TCommandStack &stack = *m_commands.CommandStack;
    // A job that runs or waits, or any operation under way, owns the controller's program: the
    // test must not put its own job in place of the operator's.
    if (runUnderWay(m_commands.RunState) || stack.CommandStateStackPointer > 0 ||
        stack.Status.MotionStreamIsRunInProgress != 0 || stack.Status.MotionStreamIsLoadInProgress != 0)
        return QStringLiteral("Not tried: the machine is busy with a job or another operation. Run the test "
                              "again when it is idle.");

    // The command sets result on every path except a QuitApplicationException, which is passed on.
    QString result;
    stack.RunCommand([&] {
        try {
            ensureTestJob();
            // From here the controller's program is no longer the operator's job: the next run loads
            // that job again.
            m_commands.jobLoader().loadedJob.controllerForgot();
            // A non-zero return is taken as a failed start: after 3 ms of handling events the load
            // is started once more, and that second return is not checked; the status read
            // afterwards tells how it went.
            if (DrovoLink::motionStreamStartLoad(m_files.testJob) != 0) {
                handleEvents(3);
                DrovoLink::motionStreamStartLoad(m_files.testJob);
            }
            stack.updateStatus();
            // Waits while a load is reported in progress, then refreshes the status so
            // MotionStreamIsLoaded reflects the finished load.
            stack.WaitWhile(TCommandStack::WhileLoadInProgress);
            stack.updateStatus();
            const TStatusStructure &status = stack.Status;
            if (status.MotionStreamIsLoaded != 0) {
                result = QStringLiteral("File Loaded successfully");
            } else {
                // ErrorMessage is a fixed char array that may lack a terminator; qstrnlen stops at
                // its size.
                QString why = QString::fromUtf8(
                    status.ErrorMessage,
                    static_cast<qsizetype>(qstrnlen(status.ErrorMessage, sizeof status.ErrorMessage)));
                // A controller that is not there says nothing; an old message would mislead.
                if (status.IsConnected == 0)
                    why = QStringLiteral("the controller is not connected");
                else if (why.isEmpty())
                    why = QStringLiteral("the controller gave no reason");
                result = QStringLiteral("File had error in loading: ") + why;
            }
        } catch (const QuitApplicationException &) {
            throw;
        } catch (const Exception &e) {
            result = e.message();
        } catch (const std::exception &e) {
            result = QString::fromLocal8Bit(e.what());
        }
    });
    qCInfo(lcDiagnostics) << "test load:" << result;
    return result;
}

QString DiagnosticTest::CreateTestFile(const TDiagnosticResults &results) const {
    // tryWrite's reason, empty on success, is passed on unchanged.
    return AtomicFile::tryWrite(m_files.results, results.fileText());
}

DiagnosticTest::Outcome DiagnosticTest::SendInfo() {
    // Without a service nothing is sent, and the message points to the saved results file.
    if (!m_client.hasService())
        return {false, WebClient::noServiceMessage(QStringLiteral("the diagnostic results cannot be sent")) +
                           QStringLiteral(" The results are saved in ") + m_files.results +
                           QStringLiteral(".")};
    const WebClient::Reply reply =
        m_client.post(m_client.serviceUrl(QString::fromLatin1(UploadPath) + u'?' + queryText()));
    if (!reply.ok)
        return {false, QStringLiteral("Could not send Diagnostic Results.  ") + reply.error};
    const QString answer = QString::fromUtf8(reply.body);
    // Only an answer whose first character is '1' counts as accepted; any other answer is quoted
    // in the failure message, trimmed and cut to 120 characters.
    if (answer.startsWith(u'1'))
        return {true, QStringLiteral("Diagnositc results sent successfully.")};
    return {false, QStringLiteral("The diagnostic service did not accept the results (it answered \"") +
                       answer.trimmed().left(120) + QStringLiteral("\"). They are saved in ") +
                       m_files.results + QStringLiteral(".")};
}
