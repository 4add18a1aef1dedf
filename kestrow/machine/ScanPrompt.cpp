/*
 * Builds a non-modal prompt with two lines of instructions and a Cancel Scan button. showFor binds
 * the prompt to one SurfaceScan and shows it centred over a widget. Cancelling, by the button or
 * by Escape through reject, sets that scan's CancelScan flag and hides the window. Before showFor
 * is called, m_scan is null and cancelling only hides the window.
 */
#include "machine/ScanPrompt.h"

#include "machine/SurfaceScan.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TfrmScanPrompt::TfrmScanPrompt(QWidget *parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("TfrmScanPrompt"));
    setWindowTitle(QStringLiteral("Scan Probe Test"));
    // No title-bar buttons: the window ends by the probe or by "Cancel Scan", nothing else.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setModal(false);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Please test scan probe by touching to activate."), this));
    layout->addWidget(
        new QLabel(QStringLiteral("There will be a 1 sec pause before the scan starts."), this));
    m_btnCancel = new QPushButton(QStringLiteral("Cancel Scan"), this);
    // Kept from being the auto-default button, so Enter pressed in the window does not cancel the
    // scan.
    m_btnCancel->setAutoDefault(false);
    layout->addWidget(m_btnCancel, 0, Qt::AlignHCenter);
    // The window keeps the size of its contents and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    connect(m_btnCancel, &QPushButton::clicked, this, &TfrmScanPrompt::CancelScanClick);
}

void TfrmScanPrompt::showFor(SurfaceScan &scan, QWidget *over) {
    m_scan = &scan;
    adjustSize();
    if (over)
        move(over->mapToGlobal(over->rect().center()) - rect().center());
    show();
    raise();
}

void TfrmScanPrompt::reject() {
    // Escape is the operator saying no, as the button does.
    CancelScanClick();
}

void TfrmScanPrompt::CancelScanClick() {
    if (m_scan)
        m_scan->CancelScan = true;
    hide();
}
