#pragma once

// The two things the firmware-update launch needs from outside the logic: the operator's answer
// to the update window, and the start of the updater beside the program. The program gives the
// real window and a detached start; without one, the question goes through Dialogs.

#include <QString>

#include <memory>

class FirmwareUpdateLaunch {
public:
    virtual ~FirmwareUpdateLaunch() = default;

    // The update window for `requiredVersion`: true when the operator chose to start the update.
    virtual bool offerUpdate(int requiredVersion) = 0;
    // Starts `program` detached, with no arguments and no working folder of its own;
    // false when it could not be started.
    virtual bool startUpdater(const QString &program) = 0;

    // The window's message, shared by every form of the question.
    static QString message(int requiredVersion);
    // Where the updater for `requiredVersion` lives beside the program (`programsFolder` ends
    // with "/").
    static QString updaterPath(const QString &programsFolder, int requiredVersion);
    // The question as a message box through Dialogs, and QProcess's detached start.
    static std::unique_ptr<FirmwareUpdateLaunch> viaDialogs();
};
