#pragma once

// Asks the operator to test the scan probe before a scan starts. It shows without blocking: the
// scan closes it once the probe reads activated; "Cancel Scan" (or Escape) ends the scan instead.

#include <QDialog>
#include <QPointer>

class QPushButton;
class SurfaceScan;

class TfrmScanPrompt : public QDialog {
    Q_OBJECT
public:
    explicit TfrmScanPrompt(QWidget *parent = nullptr);

    // Shows the window centred on `over` for a scan of `commands`.
    void showFor(SurfaceScan &scan, QWidget *over);
    QPushButton *cancelButton() const { return m_btnCancel; }

public slots:
    void reject() override;

private:
    void CancelScanClick();

    SurfaceScan *m_scan = nullptr;
    QPushButton *m_btnCancel = nullptr;
};
