#pragma once

// RomBurner's one window: the large button that starts the update, the progress bar and the
// status panel. The flashing itself is FirmwareBurner's; this form shows what it says.

#include "BurnerView.h"
#include "FirmwareBurner.h"

#include <QMainWindow>

#include <memory>

class BurnerLog;
class QLabel;
class QProgressBar;
class QPushButton;
class UsbBus;

class TfrmMain final : public QMainWindow, private BurnerView {
    Q_OBJECT
public:
    TfrmMain(UsbBus &bus, BurnerLog &log, QWidget *parent = nullptr);
    ~TfrmMain() override;

    void btnBurnClick();
    // The sequence's steps, as the window's own operations.
    int32_t connectToBoard() { return m_burner->connectToBoard(); }
    int32_t readStatus() { return m_burner->readStatus(); }
    bool burnRomImage() { return m_burner->burnRomImage(); }
    FirmwareBurner &burner() { return *m_burner; }

    QPushButton *btnBurn = nullptr;
    QProgressBar *prgBar = nullptr;
    // The status bar's one panel.
    QLabel *sbrBarPanel = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void setProgress(int percent) override;
    void setStatusText(const QString &text) override;
    void setButtonCaption(const QString &text) override;
    void setButtonEnabled(bool enabled) override;
    void setBusyPointer(bool busy) override;
    void showMessage(const QString &text) override;
    void showError(const QString &text) override;
    void closeWindow() override;
    void wait(int milliseconds) override;

    std::unique_ptr<FirmwareBurner> m_burner;
    bool m_flashing = false;
};
