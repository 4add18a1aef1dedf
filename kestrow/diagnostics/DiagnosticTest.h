#pragma once

// The diagnostic test behind the "Diagnostic" window: gathers the report on the controller link
// from the last status record, tries to load the test job into the controller, writes the
// results file and uploads the results to the maker's diagnostic page.

#include "diagnostics/DiagnosticResults.h"

#include <QString>

#include <functional>

class TControlPanelCommands;
class WebClient;

class DiagnosticTest {
public:
    // Where the diagnostic page lies on the web service.
    static constexpr char UploadPath[] = "/Help/postKestrow_Diagnostics";

    struct Files {
        // The test job the controller is asked to load.
        QString testJob;
        // "DiagnosticResults.kvx" in the storage folder.
        QString results;
        // The installation folder + "/CNC Pikora/Diagnostic.tap" and the storage folder's file.
        static Files standard();
    };

    // How the upload ended, for the operator.
    struct Outcome {
        bool sent = false;
        QString message;
    };

    DiagnosticTest(TControlPanelCommands &commands, WebClient &client, Files files = Files::standard());

    // Clears nothing itself: `show` receives each report line in order.
    void RunDiagnostic(const std::function<void(const QString &)> &show);
    // The test load; its result line.
    QString TryToLoadAFile(const std::function<void(const QString &)> &show);
    // Replaces the results file; the reason when it could not be written, else empty.
    QString CreateTestFile(const TDiagnosticResults &results) const;
    // Sends the results of the last run (empty values when none ran).
    Outcome SendInfo();
    // The query of the upload, starting with "&".
    QString queryText() const { return m_results.queryText(); }

    const TDiagnosticResults &results() const { return m_results; }
    const Files &files() const { return m_files; }
    // Writes the program's own copy of the test job where it is missing.
    void ensureTestJob() const;
    static QString operatingSystemName();

private:
    TControlPanelCommands &m_commands;
    WebClient &m_client;
    Files m_files;
    TDiagnosticResults m_results;
};
