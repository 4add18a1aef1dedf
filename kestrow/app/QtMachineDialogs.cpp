/*
 * Puts the machine operations' questions to the operator as modal dialogs over the parent window.
 * It hands back the typed text, or nothing when a dialog is not accepted. Offset and coordinate
 * entry share one helper that fills an axes dialog and reads its four edit boxes. The scan prompt
 * is the only window kept between calls: it is created on first show, and later calls show, query
 * and hide that same window.
 */
#include "app/QtMachineDialogs.h"

#include "controller/ControlPanelContext.h"
#include "machine/AxesEntryDialog.h"
#include "machine/MaterialSize.h"
#include "machine/ScanPrompt.h"
#include "machine/SetCoordinatesForm.h"
#include "machine/SetOffsetForm.h"
#include "machine/TouchPlateTest.h"

#include <QInputDialog>
#include <QLineEdit>

#include <algorithm>

namespace {

// All four boxes are read as unchecked text, the A row included even when it is hidden, and any
// result other than Accepted gives nullopt.
MachineDialogs::AxesAnswer askAxes(AxesEntryDialog &dialog, const MachineDialogs::AxesQuestion &question) {
    dialog.setValues(question.values);
    dialog.setUnitText(question.linearUnit);
    dialog.setAAxisRowVisible(question.aAxisRow);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    std::array<QString, 4> typed;
    for (int i = 0; i < 4; ++i)
        typed[static_cast<size_t>(i)] = dialog.edit(i)->text();
    return typed;
}

} // namespace

QtMachineDialogs::QtMachineDialogs(QWidget *parent)
    : m_parent(parent) {}

QtMachineDialogs::~QtMachineDialogs() = default;

void QtMachineDialogs::showScanPrompt(ControlPanelContext &commands) {
    // Created on first use and then kept, so scanPromptShowing and closeScanPrompt can reach it
    // later.
    if (!m_scanPrompt)
        m_scanPrompt = std::make_unique<TfrmScanPrompt>(m_parent);
    m_scanPrompt->showFor(commands.surfaceScan(), m_parent);
}

bool QtMachineDialogs::scanPromptShowing() const {
    return m_scanPrompt && m_scanPrompt->isVisible();
}

void QtMachineDialogs::closeScanPrompt() {
    if (m_scanPrompt)
        m_scanPrompt->hide();
}

MachineDialogs::AxesAnswer QtMachineDialogs::askOffset(const AxesQuestion &question) {
    TSetOffsetForm dialog(m_parent);
    return askAxes(dialog, question);
}

MachineDialogs::AxesAnswer QtMachineDialogs::askCoordinates(const AxesQuestion &question) {
    TSetCoordinatesForm dialog(m_parent);
    return askAxes(dialog, question);
}

TouchPlateAnswer QtMachineDialogs::testTouchPlate(ControlPanelContext &commands) {
    TfrmTouchPlateTest window(commands, m_parent);
    window.exec();
    return window.answer();
}

std::optional<std::array<QString, 3>>
QtMachineDialogs::askMaterialSize(const std::array<QString, 3> &values) {
    TfrmMaterialSize dialog(m_parent);
    dialog.setValues(values);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.values();
}

std::optional<int> QtMachineDialogs::askRunFromLine(int lineCount, int suggested) {
    bool ok = false;
    const int line = QInputDialog::getInt(
        m_parent, QStringLiteral("Run from line"),
        QStringLiteral("Run the job from line (1 to %1). The router rises to safe height, moves above "
                       "the point where that line starts and goes straight down before the job runs on.")
            .arg(lineCount),
        std::clamp(suggested, 1, std::max(1, lineCount)), 1, std::max(1, lineCount), 1, &ok);
    if (!ok)
        return std::nullopt;
    return line;
}
