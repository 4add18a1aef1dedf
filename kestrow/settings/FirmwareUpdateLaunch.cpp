/*
 * Gives the default FirmwareUpdateLaunch: the question as a Dialogs warning with Yes and Cancel
 * relabelled, and the updater started through QProcess. It also builds the message and updater
 * path that every form of the launch shares.
 */
#include "settings/FirmwareUpdateLaunch.h"

#include "core/Dialogs.h"

#include <QProcess>

namespace {

class DialogsFirmwareUpdateLaunch final : public FirmwareUpdateLaunch {
public:
    // Any answer but Yes, closing the window included, counts as declining.
    bool offerUpdate(int requiredVersion) override {
        return Dialogs::instance().askWithLabels(
                   message(requiredVersion), QStringLiteral("CNC Pikora Firmware Update Needed"),
                   DialogKind::Warning, DialogButton::Yes | DialogButton::Cancel,
                   {{DialogButton::Yes, QStringLiteral("Click here to start update")},
                    {DialogButton::Cancel, QStringLiteral("Cancel update")}}) == DialogButton::Yes;
    }
    // startDetached returns false when the process cannot be started.
    bool startUpdater(const QString &program) override { return QProcess::startDetached(program, {}); }
};

} // namespace

QString FirmwareUpdateLaunch::message(int requiredVersion) {
    return QStringLiteral("CNC Pikora firmware must be updated to version ") +
           QString::number(requiredVersion);
}

// For folder "P/" and version 7 the path is "P/RomBurner/RomBurner Version 7".
QString FirmwareUpdateLaunch::updaterPath(const QString &programsFolder, int requiredVersion) {
    // One updater per firmware version, each carrying the image of its version.
    return programsFolder + QStringLiteral("RomBurner/RomBurner Version ") + QString::number(requiredVersion);
}

std::unique_ptr<FirmwareUpdateLaunch> FirmwareUpdateLaunch::viaDialogs() {
    return std::make_unique<DialogsFirmwareUpdateLaunch>();
}
