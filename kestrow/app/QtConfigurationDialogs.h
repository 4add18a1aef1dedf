#pragma once

// The password prompt and the configuration editor as windows over the main window.

#include "settings/ConfigurationDialogs.h"

#include <QPointer>
#include <QWidget>

class QtConfigurationDialogs final : public ConfigurationDialogs {
public:
    explicit QtConfigurationDialogs(QWidget *owner)
        : m_owner(owner) {}
    std::optional<QString> askAdminPassword() override;
    void editConfiguration(ConfigurationEditor &editor) override;

private:
    QPointer<QWidget> m_owner;
};
