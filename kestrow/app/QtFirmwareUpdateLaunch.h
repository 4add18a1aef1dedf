#pragma once

// The firmware-update launch of the running program: the update window owned by the main
// window, and the updater started detached.

#include "settings/FirmwareUpdateLaunch.h"

#include <QPointer>

class QWidget;

class QtFirmwareUpdateLaunch final : public FirmwareUpdateLaunch {
public:
    explicit QtFirmwareUpdateLaunch(QWidget *owner);

    bool offerUpdate(int requiredVersion) override;
    bool startUpdater(const QString &program) override;

private:
    QPointer<QWidget> m_owner;
};
