/*
 * Offers a firmware update in a modal window over the owner, true only on its Yes result, and
 * starts the updater program detached with no arguments.
 */
#include "app/QtFirmwareUpdateLaunch.h"

#include "settings/UpdateFirmwareForm.h"

#include <QProcess>

QtFirmwareUpdateLaunch::QtFirmwareUpdateLaunch(QWidget *owner)
    : m_owner(owner) {}

bool QtFirmwareUpdateLaunch::offerUpdate(int requiredVersion) {
    TUpdateFirmwareForm form(m_owner);
    form.setRequiredVersion(requiredVersion);
    return form.exec() == TUpdateFirmwareForm::ResultYes;
}

bool QtFirmwareUpdateLaunch::startUpdater(const QString &program) {
    return QProcess::startDetached(program, {});
}
