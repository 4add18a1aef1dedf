/*
 * Builds the diagnostic dialog: a read-only fixed-width text area and two buttons wired to
 * RunDiagnostic and SendInfo. Each of these hands the work to the owned DiagnosticTest and only
 * shows its lines or outcome. Both buttons stay disabled while either call runs, and an upload
 * ends the dialog.
 */
#include "diagnostics/DiagnosticForm.h"

#include "core/Dialogs.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TDiagnosticForm::TDiagnosticForm(TControlPanelCommands &commands, WebClient &client, QWidget *parent,
                                 DiagnosticTest::Files files)
    : QDialog(parent)
    , m_test(commands, client, std::move(files)) {
    setObjectName(QStringLiteral("TDiagnosticForm"));
    setWindowTitle(QStringLiteral("Diagnostic"));
    resize(560, 380);
    auto *layout = new QVBoxLayout(this);
    m_results = new QPlainTextEdit(this);
    m_results->setObjectName(QStringLiteral("mTestResults"));
    m_results->setReadOnly(true);
    m_results->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    layout->addWidget(m_results, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_run = new QPushButton(QStringLiteral("Run Test"), this);
    m_upload = new QPushButton(QStringLiteral("Upload"), this);
    // Enter in the window must not send anything by itself.
    m_run->setAutoDefault(false);
    m_upload->setAutoDefault(false);
    buttons->addWidget(m_run);
    buttons->addWidget(m_upload);
    layout->addLayout(buttons);
    connect(m_run, &QPushButton::clicked, this, &TDiagnosticForm::RunDiagnostic);
    connect(m_upload, &QPushButton::clicked, this, &TDiagnosticForm::SendInfo);
}

void TDiagnosticForm::RunDiagnostic() {
    m_results->clear();
    // The test load waits on the event loop: no second run or upload may start inside it.
    m_run->setEnabled(false);
    m_upload->setEnabled(false);
    // Each report line is appended as it arrives, so lines show while the test load is still
    // waiting.
    m_test.RunDiagnostic([this](const QString &line) { m_results->appendPlainText(line); });
    m_run->setEnabled(true);
    m_upload->setEnabled(true);
}

void TDiagnosticForm::SendInfo() {
    m_run->setEnabled(false);
    m_upload->setEnabled(false);
    const DiagnosticTest::Outcome outcome = m_test.SendInfo();
    m_run->setEnabled(true);
    m_upload->setEnabled(true);
    // The message shows as information when the results were sent and as an error otherwise,
    // before the dialog ends.
    Dialogs::instance().tell(outcome.message, QStringLiteral("Diagnostic"),
                             outcome.sent ? DialogKind::Information : DialogKind::Error);
    // The window closes however the upload ended.
    done(outcome.sent ? QDialog::Accepted : QDialog::Rejected);
}

void TDiagnosticForm::showCentredOn(QWidget *over) {
    if (over) {
        const QRect frame = over->frameGeometry();
        // rect() is in the dialog's own coordinates, so the frame's centre minus it is the
        // top-left that puts both centres together; without `over` the dialog keeps its place.
        move(frame.center() - rect().center());
    }
    exec();
}
