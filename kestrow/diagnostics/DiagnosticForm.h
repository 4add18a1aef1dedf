#pragma once

// The "Diagnostic" window: "Run Test" gathers the report on the controller link and shows it,
// "Upload" sends the results of the last run to the maker's diagnostic page and closes the window.
// The work is DiagnosticTest's.

#include "diagnostics/DiagnosticTest.h"

#include <QDialog>

class QPlainTextEdit;
class QPushButton;
class TControlPanelCommands;
class WebClient;

class TDiagnosticForm : public QDialog {
    Q_OBJECT
public:
    TDiagnosticForm(TControlPanelCommands &commands, WebClient &client, QWidget *parent = nullptr,
                    DiagnosticTest::Files files = DiagnosticTest::Files::standard());

    void RunDiagnostic();
    void SendInfo();
    // Modal, centred on `over`.
    void showCentredOn(QWidget *over);

    QPlainTextEdit *mTestResults() const { return m_results; }
    QPushButton *RunTestButton() const { return m_run; }
    QPushButton *UploadButton() const { return m_upload; }
    const DiagnosticTest &test() const { return m_test; }

private:
    DiagnosticTest m_test;
    QPlainTextEdit *m_results = nullptr;
    QPushButton *m_run = nullptr;
    QPushButton *m_upload = nullptr;
};
