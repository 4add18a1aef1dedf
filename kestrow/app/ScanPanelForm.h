#pragma once

// The scan panel: the extent of the scanned box, the step sizes, the speed and "Start Scan"; while
// a scan runs its progress, and after one a shaded height picture of the surface it saved with
// the height range, so the operator sees at once whether the scan is sound. The scan itself is
// the controller object's; this window holds the settings and shows what comes back.

#include "machine/ScanPanelView.h"
#include "machine/ScanSurface.h"

#include <QPointer>
#include <QWidget>

#include <array>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TControlPanelCommands;

class TScanPanelForm : public QWidget, public ScanPanelView {
    Q_OBJECT
public:
    explicit TScanPanelForm(TControlPanelCommands &commands, QWidget *parent = nullptr);
    ~TScanPanelForm() override;

    bool AllowClose = false;

    // ---- ScanPanelView ----
    QString scanText(ScanField field) const override;
    void setScanText(ScanField field, const QString &text) override;
    void setScanUnits(const QString &lengthUnit, const QString &velocityUnit) override;
    bool scanPanelShown() const override { return isVisible(); }
    void applyScanEnable(bool enabled) override;
    void showScanProgress(const QString &text) override;
    void showScanResult(const QString &stlPath) override;

    QLineEdit *edit(ScanField field) const;
    QComboBox *list(ScanField field) const;
    QPushButton *startButton() const { return m_btnStart; }
    QLabel *unitLabel(ScanField field) const { return m_unitLabels[static_cast<std::size_t>(field)]; }
    QLabel *progressLabel() const { return m_lblProgress; }
    QLabel *pictureLabel() const { return m_picture; }
    QLabel *heightRangeLabel() const { return m_lblHeights; }

    static constexpr QSize MinimumPictureSize{160, 120};

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void build();
    void StartScanClick();
    void drawSurface();

    QPointer<TControlPanelCommands> m_commands;
    std::array<QLineEdit *, ScanFieldCount> m_edits{};
    std::array<QComboBox *, ScanFieldCount> m_lists{};
    std::array<QLabel *, ScanFieldCount> m_unitLabels{};
    QPushButton *m_btnStart = nullptr;
    QLabel *m_lblProgress = nullptr;
    QLabel *m_picture = nullptr;
    QLabel *m_lblHeights = nullptr;
    // The last scan read back, drawn again whenever the picture's room changes.
    std::optional<ScanSurface> m_surface;
};
