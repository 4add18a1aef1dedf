// The administrator's way to the controller's motion configuration: the password, the editor, and
// the controller taking what was saved.

#include "panel/ControlPanelCommands.h"

#include "core/CommandStack.h"
#include "core/Dialogs.h"
#include "core/Exceptions.h"
#include "settings/AdminPassword.h"
#include "settings/ConfigurationDialogs.h"
#include "settings/ConfigurationEditor.h"
#include "settings/PreferencesObject.h"

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcController)

void TControlPanelCommands::EditConfiguration() {
    ConfigurationDialogs *dialogs = environment().configurationDialogs.get();
    if (dialogs == nullptr)
        return;
    // Saving reconnects the controller: never under a job or another operation.
    if (operationUnderWay()) {
        Dialogs::instance().tell(
            QStringLiteral("The configuration can be edited when the machine is idle: a job "
                           "or another operation is under way."),
            QString::fromLatin1(ConfigurationEditor::Title), DialogKind::Information);
        return;
    }
    const std::optional<QString> typed = dialogs->askAdminPassword();
    // A wrong password is not answered: the prompt tells nobody what it guards.
    if (!typed || !AdminPassword::matches(getPreferences().AdminPasswordHash, *typed))
        return;
    // An older record (the delivered one too) is replaced by one with its own salt and today's
    // rounds, now that the password is at hand.
    if (AdminPassword::needsRenewal(getPreferences().AdminPasswordHash)) {
        getPreferences().AdminPasswordHash = AdminPassword::makeRecord(*typed);
        try {
            getPreferences().SaveAdminPassword();
        } catch (const Exception &e) {
            qCWarning(lcController) << "the renewed password record was not saved:" << e.message();
        }
    }
    ConfigurationEditor editor(BasicConfiguration, {configurationFilePath(), [this] {
                                                        ConnectAndSetConfiguration(true);
                                                        PromptToLoadFile = true;
                                                    }});
    dialogs->editConfiguration(editor);
    if (editor.isSaved()) {
        BasicConfiguration = editor.configuration();
        setDrovoConfig();
    }
}
