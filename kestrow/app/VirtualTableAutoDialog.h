#pragma once

// The "Auto Virtual Table" window: a picture of the work piece with the five points, the border,
// the status line, and "Start". It shows what the collection keeps in VirtualCollectionPanel and
// sends its clicks to the controller object.

#include <QDialog>

#include <array>

class QLabel;
class QPushButton;
class TControlPanelCommands;
class VirtualCollectionPanel;

class TfrmVirtualTableAutoDialog : public QDialog {
    Q_OBJECT
public:
    explicit TfrmVirtualTableAutoDialog(QWidget *parent = nullptr);
    // Follows the controller object's collection from now on.
    void attach(TControlPanelCommands &commands);
    // "Start": the job is set up on the virtual table.
    void btnStartClick();

    // The label and indicator of each point, in TAxesLocation order.
    QLabel *pointLabel(int location) const { return m_labels[static_cast<std::size_t>(location)]; }
    QLabel *pointIndicator(int location) const { return m_indicators[static_cast<std::size_t>(location)]; }
    QLabel *LablBorders() const { return m_borders; }
    QLabel *LabelStatus() const { return m_status; }
    QPushButton *btnStart() const { return m_btnStart; }

    // Set when the program ends; until then closing only hides the window.
    bool AllowClose = false;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showPanel();

    TControlPanelCommands *m_commands = nullptr;
    QWidget *m_picture = nullptr;
    QLabel *m_originNote = nullptr;
    std::array<QLabel *, 5> m_labels{};
    std::array<QLabel *, 5> m_indicators{};
    QLabel *m_borders = nullptr;
    QLabel *m_status = nullptr;
    QPushButton *m_btnStart = nullptr;
    QPushButton *m_btnPreferences = nullptr;
};
