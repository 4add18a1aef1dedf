/*
 * Shows the password prompt and the configuration editor modally over the owner window, and a
 * cancelled prompt gives no password.
 */
#include "app/QtConfigurationDialogs.h"

#include "settings/EditConfigurationForm.h"
#include "settings/PasswordForm.h"

std::optional<QString> QtConfigurationDialogs::askAdminPassword() {
    TPasswordForm prompt(m_owner);
    prompt.exec();
    if (prompt.Cancelled)
        return std::nullopt;
    return prompt.password();
}

void QtConfigurationDialogs::editConfiguration(ConfigurationEditor &editor) {
    TEditConfigurationForm form(m_owner);
    form.attach(&editor);
    form.exec();
}
