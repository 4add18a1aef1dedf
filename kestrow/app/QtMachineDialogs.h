/*
 * Declares the Qt machine dialogs. The parent is held through QPointer, so it reads as null once
 * that widget is destroyed. The scan prompt is the one window owned here, held by a unique_ptr to
 * a type only forward-declared. That is why the destructor is declared here and defaulted where
 * the type is complete.
 */
#pragma once

// The machine operations' small windows as real modal dialogs over the main window.

#include "controller/MachineDialogs.h"

#include <QPointer>

#include <memory>

class QWidget;
class TfrmScanPrompt;

class QtMachineDialogs final : public MachineDialogs {
public:
    explicit QtMachineDialogs(QWidget *parent);

    AxesAnswer askOffset(const AxesQuestion &question) override;
    AxesAnswer askCoordinates(const AxesQuestion &question) override;
    TouchPlateAnswer testTouchPlate(ControlPanelContext &commands) override;
    std::optional<std::array<QString, 3>> askMaterialSize(const std::array<QString, 3> &values) override;
    std::optional<int> askRunFromLine(int lineCount, int suggested) override;
    void showScanPrompt(ControlPanelContext &commands) override;
    bool scanPromptShowing() const override;
    void closeScanPrompt() override;
    ~QtMachineDialogs() override;

private:
    QPointer<QWidget> m_parent;
    std::unique_ptr<TfrmScanPrompt> m_scanPrompt;
};
