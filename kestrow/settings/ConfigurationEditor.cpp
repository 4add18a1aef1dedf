/*
 * Carries out the editor's two buttons. save turns the boxes into a configuration, writes it whole
 * and has the controller reconnect. resetToDefault deletes the stored record and reconnects, so
 * the controller falls back to the model's defaults. Each outcome is reported through Dialogs.
 */
#include "settings/ConfigurationEditor.h"

#include "core/Dialogs.h"
#include "core/Exceptions.h"
#include "settings/AtomicFile.h"

#include <QFile>
#include <QFileInfo>

ConfigurationEditor::ConfigurationEditor(const TBasicConfiguration &configuration, Hooks hooks)
    : m_configuration(configuration)
    , m_hooks(std::move(hooks)) {}

bool ConfigurationEditor::save(const ConfigurationTexts &texts) {
    const auto read = texts.read();
    // A box that is not a number gets an error titled "Error"; a readable but refused value gets a
    // warning under the editor's title. Either way the window stays open.
    if (const auto *refusal = std::get_if<ConfigurationTexts::Refusal>(&read)) {
        Dialogs::instance().tell(
            refusal->message, refusal->conversionError ? QStringLiteral("Error") : QString::fromLatin1(Title),
            refusal->conversionError ? DialogKind::Error : DialogKind::Warning);
        return false;
    }
    const TBasicConfiguration configuration = std::get<TBasicConfiguration>(read);
    try {
        // Written whole or not at all: a full disk leaves the previous record as it was.
        AtomicFile::write(m_hooks.filePath, configuration.toRecord());
        // The kept configuration and the saved flag change only after the file is written, and
        // reconnect comes last because the controller reads that file back.
        m_configuration = configuration;
        m_saved = true;
        if (m_hooks.reconnect)
            m_hooks.reconnect();
    } catch (const Exception &e) {
        Dialogs::instance().tell(QStringLiteral("Could not save configuration. ") + e.message(),
                                 QString::fromLatin1(Title), DialogKind::Error);
        return false;
    } catch (const std::exception &e) {
        Dialogs::instance().tell(QStringLiteral("Could not save configuration. ") +
                                     QString::fromUtf8(e.what()),
                                 QString::fromLatin1(Title), DialogKind::Error);
        return false;
    }
    Dialogs::instance().tell(QStringLiteral("Configuration saved"), QString::fromLatin1(Title),
                             DialogKind::Information);
    return true;
}

void ConfigurationEditor::resetToDefault() {
    if (Dialogs::instance().ask(
            QStringLiteral("Are you sure you want to reset all of your saved settings back to defaults?"),
            QString::fromLatin1(Title), DialogKind::Warning,
            DialogButton::Yes | DialogButton::No) != DialogButton::Yes)
        return;
    QFile stored(m_hooks.filePath);
    // A missing file counts as already reset; a file that cannot be removed stops here, with no
    // reconnect.
    if (stored.exists() && !stored.remove()) {
        Dialogs::instance().tell(QStringLiteral("Could not remove the saved configuration ") +
                                     m_hooks.filePath + QStringLiteral(": ") + stored.errorString(),
                                 QString::fromLatin1(Title), DialogKind::Error);
        return;
    }
    if (m_hooks.reconnect)
        m_hooks.reconnect();
}
