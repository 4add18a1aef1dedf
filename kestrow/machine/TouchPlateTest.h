#pragma once

// Guides the operator through the touch plate test before probing: shows whether the probe
// circuit is complete (checked every 44 ms), lets the router be raised or jogged closer, and asks
// whether the plate lies between bit and material.

#include "controller/MachineDialogs.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QTimer;
class ControlPanelContext;

class TfrmTouchPlateTest : public QDialog {
    Q_OBJECT
public:
    using Answer = TouchPlateAnswer;

    TfrmTouchPlateTest(ControlPanelContext &commands, QWidget *parent = nullptr);

    Answer answer() const { return m_answer; }
    static constexpr int ProbeCheckIntervalMs = 44;

    QPushButton *yesButton() const { return m_btnYes; }
    QPushButton *noButton() const { return m_btnNo; }
    QPushButton *cancelButton() const { return m_btnCancel; }
    QPushButton *raiseButton() const { return m_btnRaise; }
    QPushButton *jogCloserButton() const { return m_btnJogCloser; }
    QLabel *successLabel() const { return m_lblSuccess; }
    QLabel *readyLabel() const { return m_lblReady; }
    bool probeCheckRunning() const;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void checkProbe();
    void finish(Answer answer);
    void raiseRouter();
    void jogCloserPressed();
    void jogCloserReleased();

    ControlPanelContext &m_commands;
    Answer m_answer = Answer::Cancel;
    bool m_busy = false;
    bool m_jogHeld = false;
    QTimer *m_timer = nullptr;
    QLabel *m_lblReady = nullptr;
    QLabel *m_lblNote = nullptr;
    QLabel *m_lblSuccess = nullptr;
    QPushButton *m_btnCancel = nullptr;
    QPushButton *m_btnYes = nullptr;
    QPushButton *m_btnNo = nullptr;
    QPushButton *m_btnRaise = nullptr;
    QPushButton *m_btnJogCloser = nullptr;
};
