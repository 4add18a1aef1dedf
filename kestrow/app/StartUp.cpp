/*
 * Compares the library's reported version with the one built in, and for the terminal check opens
 * a controller connection, polls its status every 50 ms until it reports connected or `waitMs`
 * runs out, and then turns the status into one line for the operator. The connection is closed
 * again before the result is returned, so nothing moves.
 */
#include "app/StartUp.h"

#include "controller/DrovoLink.h"

#include <QElapsedTimer>
#include <QThread>

std::optional<QString> checkLibraryVersion(const QString &reported) {
    const QString expected = QString::fromLatin1(ExpectedLibraryVersion);
    // Only an exact string match passes; any other text, including an empty report, yields the
    // message.
    if (reported == expected)
        return std::nullopt;
    return QStringLiteral("Wrong version of drovoApi.dll (") + reported + QStringLiteral(") expecting ") +
           expected;
}

QString reportedLibraryVersion() {
    return DrovoLink::version();
}

ControllerCheck checkController(int waitMs) {
    // A wrong library stops the check before initialize() or connect() is called.
    if (const auto problem = checkLibraryVersion(reportedLibraryVersion()))
        return {false, *problem};
    TStatusStructure status{};
    TConfigurationStructure configuration{};
    DrovoLink::initialize(&status, &configuration);
    DrovoLink::connect();
    QElapsedTimer waited;
    waited.start();
    // A controller needs a moment after its connection opens; the status tells when it is there.
    while (DrovoLink::readStatus(DrovoLink::Retry::No) != 0 || status.IsConnected == 0) {
        if (waited.elapsed() >= waitMs)
            break;
        QThread::msleep(50);
    }
    ControllerCheck check;
    // Connected wins. Otherwise, a required firmware update is reported, and otherwise no answer
    // at all.
    check.connected = status.IsConnected != 0;
    if (check.connected)
        check.text = QStringLiteral("Connected to controller %1, model %2, firmware %3")
                         .arg(status.HardwareSerialNumber)
                         .arg(status.ModelNumber)
                         .arg(status.FirmwareVersionInstalled);
    else if (status.FirmwareIsUpdateRequired != 0)
        check.text = QStringLiteral("The controller answers but needs firmware %1 (it has %2)")
                         .arg(status.FirmwareVersionMinimumRequired)
                         .arg(status.FirmwareVersionInstalled);
    else
        check.text =
            QStringLiteral("No controller answered within %1 ms: check its power and USB cable").arg(waitMs);
    DrovoLink::disconnect();
    return check;
}
