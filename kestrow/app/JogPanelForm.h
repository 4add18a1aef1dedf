#pragma once

// The jog panel: the speed choice, the step sizes with their "+" and "-", the twelve jog
// buttons (held: continuous jog; "Step": one step per press) and the lathe end-point panels.
// The behaviour lives in the controller object; this window shows its state and hands it the
// presses and releases.

#include "panel/ControlPanelCommands.h"

#include <QPointer>
#include <QWidget>

#include <array>

class QEvent;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QWidget;

class TJogPanelForm : public QWidget {
    Q_OBJECT
public:
    // Works on the process's controller object.
    explicit TJogPanelForm(QWidget *parent = nullptr);
    explicit TJogPanelForm(TControlPanelCommands &commands, QWidget *parent = nullptr);
    ~TJogPanelForm() override;

    bool AllowClose = false;
    bool doPivot = true;
    bool doOtherEnd = true;

    // The linear step from the preferences in the display unit.
    void setUnitsOfMeasure();
    // Follows the controller object's Jog enable: nothing here may start motion while it is off.
    void applyJogEnable(bool jog);

    QPushButton *jogButton(JogButton button) const;
    QRadioButton *speedButton(JogSpeed speed) const;
    QLineEdit *edtStep() const { return m_edtStep; }
    QLineEdit *edtAAxisStep() const { return m_edtAAxisStep; }
    QPushButton *stepIncreaseButton() const { return m_btnStepIncrease; }
    QPushButton *stepDecreaseButton() const { return m_btnStepDecrease; }
    // The lathe panel that matches the mount while the A axis is on, none otherwise.
    void showLathePanel();
    // Both ends' texts and lamps from the A-axis line (emptied when `clear`).
    void showLatheEnds(bool clear);
    QWidget *pnlFrontRear() const { return m_pnlFrontRear; }
    QWidget *pnlLeftRight() const { return m_pnlLeftRight; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void build();
    void showState();
    void releaseJogButton();

    // The main window lets the controller object go before the program's windows.
    QPointer<TControlPanelCommands> m_commands;
    std::array<QPushButton *, 12> m_jogButtons{};
    std::array<QRadioButton *, 4> m_speedButtons{};
    QLineEdit *m_edtStep = nullptr;
    QLineEdit *m_edtAAxisStep = nullptr;
    QLabel *m_lblAAxisStep = nullptr;
    QLabel *m_lblNote = nullptr;
    bool m_jogEnabled = true;
    QPushButton *m_btnStepIncrease = nullptr;
    QPushButton *m_btnStepDecrease = nullptr;
    struct LathePanel {
        QGroupBox *box = nullptr;
        QPushButton *moveOther = nullptr, *setOther = nullptr, *movePivot = nullptr, *setPivot = nullptr;
        QLabel *indicatorOther = nullptr, *indicatorPivot = nullptr;
        QLabel *lblOther = nullptr, *lblPivot = nullptr;
    };
    static void showIndicator(QLabel *indicator, bool ready);
    // "Set Front"/"Set Left" (PivotEnd) and "Set Rear"/"Set Right" (OtherEnd).
    void setLatheEnd(LathePanel &panel, _EndPoint end);
    void showLatheEnd(LathePanel &panel, _EndPoint end, const QString &text);
    LathePanel m_frontRear;
    LathePanel m_leftRight;
    QWidget *m_pnlFrontRear = nullptr;
    QWidget *m_pnlLeftRight = nullptr;
    QPushButton *m_pressed = nullptr;
};
