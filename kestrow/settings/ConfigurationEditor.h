#pragma once

// What the configuration editor's buttons do, apart from the window: "Save" reads and checks the
// boxes, keeps the record and has the controller take it; "Reset to Default" gives the model's
// defaults back. Messages go through Dialogs.

#include "settings/BasicConfiguration.h"
#include "settings/ConfigurationTexts.h"

#include <QString>

#include <functional>

class ConfigurationEditor {
public:
    struct Hooks {
        // Where the record is kept: "ControlPanel" + model digits + ".config" in the startup folder.
        QString filePath;
        // Reconnects and configures the controller, which reads the file back.
        std::function<void()> reconnect;
    };

    ConfigurationEditor(const TBasicConfiguration &configuration, Hooks hooks);

    const TBasicConfiguration &configuration() const { return m_configuration; }
    bool isSaved() const { return m_saved; }

    // True when the window is to close (saved); false keeps it open after the operator was told why.
    bool save(const ConfigurationTexts &texts);
    // Asks first; on Yes the stored record goes and the controller takes the model's defaults. The
    // window closes whatever the answer, and nothing of the boxes is kept.
    void resetToDefault();

    static constexpr char Title[] = "Edit CNC Pikora Configuration";

private:
    TBasicConfiguration m_configuration;
    Hooks m_hooks;
    bool m_saved = false;
};
