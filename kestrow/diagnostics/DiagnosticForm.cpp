#include "diagnostics/DiagnosticForm.h"

TDiagnosticForm::TDiagnosticForm(QWidget *parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("TDiagnosticForm"));
    setWindowTitle(QStringLiteral("Diagnostic"));
}
