#pragma once

// The two windows in front of the controller's motion configuration, behind a seam so that tests
// can answer them: the administrator's password prompt and the editor.

#include <QString>

#include <optional>

class ConfigurationEditor;

class ConfigurationDialogs {
public:
    virtual ~ConfigurationDialogs() = default;
    // The password typed, or nothing when the prompt was cancelled or closed.
    virtual std::optional<QString> askAdminPassword() = 0;
    // Shows the editor over `editor`'s configuration until it closes; its buttons call `editor`.
    virtual void editConfiguration(ConfigurationEditor &editor) = 0;
};
