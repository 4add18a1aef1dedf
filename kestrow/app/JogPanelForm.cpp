/*
 * Builds the jog panel window and turns its widgets into calls on the controller object
 * (TControlPanelCommands). All jog state lives in the controller's jogging().jog: speed, step
 * texts and this panel as jog.panel. The window writes that state when the operator acts and reads
 * it back in showState, which runs on every jogPanelChanged. Jog buttons do not use their clicked
 * signal. The form's eventFilter catches their presses and releases, calls JogPress and
 * JogRelease, and keeps m_pressed so that only one button is held at a time. Lathe end points are
 * probed and visited through tasks on the controller's CommandStack.
 */
#include "app/JogPanelForm.h"

#include "machine/MachineHelpers.h"

#include "core/CommandStack.h"
#include "gcode/KVX.h"
#include "gcode/NumberText.h"
#include "gcode/StringUtilities.h"
#include "settings/PreferencesObject.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

using Button = JogButton;
using Speed = JogSpeed;

// One jog button's caption, object name and grid cell. Row 1 column 1, the centre of the X/Y
// cross, has no button.
struct ButtonPlace {
    Button button;
    const char *caption;
    const char *name;
    int row;
    int column;
};

// The X/Y cross and its diagonals fill columns 0 to 2, Z uses column 3 and A column 4. Each
// JogButton value used here indexes m_jogButtons, so each must be below 12.
constexpr std::array<ButtonPlace, 12> Places{{
    {Button::XPos, "X +", "JogXPos", 1, 2},
    {Button::XNeg, "X -", "JogXNeg", 1, 0},
    {Button::YPos, "Y +", "JogYPos", 0, 1},
    {Button::YNeg, "Y -", "JogYNeg", 2, 1},
    {Button::ZPos, "Z +", "JogZPos", 0, 3},
    {Button::ZNeg, "Z -", "JogZNeg", 2, 3},
    {Button::APos, "A +", "JogAPos", 0, 4},
    {Button::ANeg, "A -", "JogANeg", 2, 4},
    {Button::XYPosPos, "\u2197", "JogXYPosPos", 0, 2},
    {Button::XYPosNeg, "\u2198", "JogXYPosNeg", 2, 2},
    {Button::XYNegPos, "\u2196", "JogXYNegPos", 0, 0},
    {Button::XYNegNeg, "\u2199", "JogXYNegNeg", 2, 0},
}};

// Array order is also the order of m_speedButtons, and showState and speedButton match on it by
// index.
constexpr std::array<std::pair<Speed, const char *>, 4> SpeedNames{
    {{Speed::Fast, "Fast"}, {Speed::Medium, "Medium"}, {Speed::Slow, "Slow"}, {Speed::Step, "Step"}}};

// Swallows keys that would make a step edit's text no positive number.
class PositiveNumberFilter final : public QObject {
public:
    using QObject::QObject;

protected:
    // Only single-character key presses are checked; other events and keys such as arrows or
    // Backspace (whose text is not one character) pass through.
    bool eventFilter(QObject *watched, QEvent *event) override {
        auto *edit = qobject_cast<QLineEdit *>(watched);
        if (!edit || event->type() != QEvent::KeyPress)
            return false;
        const QString text = static_cast<QKeyEvent *>(event)->text();
        if (text.size() != 1)
            return false;
        QChar key = text.front();
        // The check gets the whole text, the selection and the insertion point (the selection
        // start when there is one, otherwise the cursor), and may clear key; a cleared key means
        // the press is swallowed.
        KeyPressForFloatPos(edit->text(), edit->selectedText(),
                            edit->selectionStart() < 0 ? edit->cursorPosition() : edit->selectionStart(),
                            key);
        return key.isNull();
    }
};

} // namespace

TJogPanelForm::TJogPanelForm(QWidget *parent)
    : TJogPanelForm(*TControlPanelCommands::instance(), parent) {}

TJogPanelForm::TJogPanelForm(TControlPanelCommands &commands, QWidget *parent)
    : QWidget(parent)
    , m_commands(&commands) {
    setObjectName(QStringLiteral("TJogPanelForm"));
    setWindowTitle(QStringLiteral("Jog Panel"));
    build();
    // Registers this window with the controller and marks no jog button as held. The destructor
    // undoes the registration only if it still points here.
    m_commands->jogging().jog.panel = this;
    m_commands->jogging().jog.buttonUp = true;
    setUnitsOfMeasure();
    // Fallback when the preferences give no step: the text is "0.25" or "0,25", following the
    // locale's decimal separator.
    if (m_edtStep->text().isEmpty() || m_edtStep->text() == QLatin1String("0"))
        m_edtStep->setText(QStringLiteral("0") + QChar(localeDecimalSeparator()) + QStringLiteral("25"));
    connect(m_commands, &TControlPanelCommands::jogPanelChanged, this, [this] { showState(); });
    showState();
}

TJogPanelForm::~TJogPanelForm() {
    // m_commands is a QPointer and is null once the controller object is gone; another panel may
    // also have taken jog.panel, and that one is left alone.
    if (m_commands && m_commands->jogging().jog.panel == this)
        m_commands->jogging().jog.panel = nullptr;
}

void TJogPanelForm::build() {
    auto *layout = new QVBoxLayout(this);

    auto *speeds = new QHBoxLayout;
    for (size_t i = 0; i < SpeedNames.size(); ++i) {
        auto *radio = new QRadioButton(QString::fromLatin1(SpeedNames[i].second), this);
        // Names follow the speed, e.g. "JogFastRadioButton" and "JogStepRadioButton".
        radio->setObjectName(QStringLiteral("Jog%1RadioButton").arg(QLatin1String(SpeedNames[i].second)));
        const Speed speed = SpeedNames[i].first;
        connect(radio, &QRadioButton::clicked, this, [this, speed] { m_commands->setJogSpeed(speed); });
        speeds->addWidget(radio);
        m_speedButtons[i] = radio;
    }
    layout->addLayout(speeds);

    // One filter serves both step edits. Qt runs the most recently installed filter first, so the
    // form's own eventFilter sees each event before the number filter checks keys.
    auto *numberFilter = new PositiveNumberFilter(this);
    auto *steps = new QHBoxLayout;
    m_btnStepDecrease = new QPushButton(QStringLiteral("-"), this);
    m_btnStepDecrease->setToolTip(QStringLiteral("Decrease the step size"));
    m_btnStepIncrease = new QPushButton(QStringLiteral("+"), this);
    m_btnStepIncrease->setToolTip(QStringLiteral("Increase the step size"));
    m_edtStep = new QLineEdit(this);
    m_edtStep->setObjectName(QStringLiteral("edtStep"));
    m_edtStep->installEventFilter(numberFilter);
    m_edtStep->installEventFilter(this);
    steps->addWidget(m_btnStepDecrease);
    steps->addWidget(m_edtStep);
    steps->addWidget(m_btnStepIncrease);
    m_lblAAxisStep = new QLabel(QStringLiteral("A Axis Step"), this);
    m_edtAAxisStep = new QLineEdit(this);
    m_edtAAxisStep->setObjectName(QStringLiteral("EdtAAxisStep"));
    m_edtAAxisStep->installEventFilter(numberFilter);
    m_edtAAxisStep->installEventFilter(this);
    steps->addWidget(m_lblAAxisStep);
    steps->addWidget(m_edtAAxisStep);
    layout->addLayout(steps);

    // Used by "+" and "-": choose Step speed, run the Jogging member task on the CommandStack,
    // then refresh status and controls. Both connect to pressed, so the change happens on mouse
    // down, not on release.
    const auto stepTask = [this](void (Jogging::*task)()) {
        m_commands->setJogSpeed(Speed::Step);
        m_commands->CommandStack->RunCommand([this, task] { (m_commands->jogging().*task)(); });
        m_commands->RefreshStatusAndControls();
    };
    connect(m_btnStepIncrease, &QPushButton::pressed, this,
            [stepTask] { stepTask(&Jogging::StepIncreaseButtonMouseDownTask); });
    connect(m_btnStepDecrease, &QPushButton::pressed, this,
            [stepTask] { stepTask(&Jogging::StepDecreaseButtonMouseDownTask); });
    // Any change of the linear step, typed or not, means step jogging.
    connect(m_edtStep, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_commands->jogging().jog.stepText = text;
        m_commands->setJogSpeed(Speed::Step);
    });
    // textEdited fires only for the operator's typing. The setText calls in showState therefore do
    // not write aStepText back to the controller.
    connect(m_edtAAxisStep, &QLineEdit::textEdited, this,
            [this](const QString &text) { m_commands->jogging().jog.aStepText = text; });

    auto *grid = new QGridLayout;
    for (const ButtonPlace &place : Places) {
        auto *button = new QPushButton(QString::fromUtf8(place.caption), this);
        button->setObjectName(QString::fromLatin1(place.name));
        button->installEventFilter(this);
        grid->addWidget(button, place.row, place.column);
        // Indexed by the button's enum value, not by table order, so jogButton(b) and the event
        // filter's lookup agree.
        m_jogButtons[static_cast<size_t>(place.button)] = button;
    }
    layout->addLayout(grid);
    m_lblNote = new QLabel(QStringLiteral("* File Must be loaded after setting points"), this);
    layout->addWidget(m_lblNote);

    // The lathe's two ends, probed and visited from here while the A axis is on: the other end
    // (rear or right) in the first row, the pivot (front or left, the motor end) in the second.
    const auto lathePanel = [this, layout](LathePanel &panel, const QString &name, const QString &other,
                                           const QString &pivot) {
        panel.box = new QGroupBox(QStringLiteral("(Motor End)"), this);
        panel.box->setObjectName(name);
        auto *grid = new QGridLayout(panel.box);
        panel.moveOther = new QPushButton(QStringLiteral("Move to ") + other, panel.box);
        panel.setOther = new QPushButton(QStringLiteral("Set ") + other, panel.box);
        panel.movePivot = new QPushButton(QStringLiteral("Move to ") + pivot, panel.box);
        panel.setPivot = new QPushButton(QStringLiteral("Set ") + pivot, panel.box);
        panel.setOther->setObjectName(QStringLiteral("btnSet") + other);
        panel.setPivot->setObjectName(QStringLiteral("btnSet") + pivot);
        panel.indicatorOther = new QLabel(other, panel.box);
        panel.indicatorPivot = new QLabel(pivot, panel.box);
        panel.lblOther = new QLabel(panel.box);
        panel.lblPivot = new QLabel(panel.box);
        panel.lblOther->setObjectName(QStringLiteral("lbl") + other);
        panel.lblPivot->setObjectName(QStringLiteral("lbl") + pivot);
        grid->addWidget(panel.indicatorOther, 0, 0);
        grid->addWidget(panel.moveOther, 0, 1);
        grid->addWidget(panel.setOther, 0, 2);
        grid->addWidget(panel.lblOther, 1, 0, 1, 3);
        grid->addWidget(panel.indicatorPivot, 2, 0);
        grid->addWidget(panel.movePivot, 2, 1);
        grid->addWidget(panel.setPivot, 2, 2);
        grid->addWidget(panel.lblPivot, 3, 0, 1, 3);
        connect(panel.setPivot, &QPushButton::clicked, this,
                [this, &panel] { setLatheEnd(panel, PivotEnd); });
        connect(panel.setOther, &QPushButton::clicked, this,
                [this, &panel] { setLatheEnd(panel, OtherEnd); });
        connect(panel.movePivot, &QPushButton::clicked, this, [this] {
            // After a Set on the pivot, doPivot is false. The first Move click then only sets it
            // back to true and returns, and a later click moves to the pivot.
            if (!std::exchange(doPivot, true))
                return;
            m_commands->CommandStack->RunCommand([this] { m_commands->rotaryAxis().gotoAAxisPivot(); });
        });
        connect(panel.moveOther, &QPushButton::clicked, this, [this] {
            // The same rule for the other end, using doOtherEnd, which setLatheEnd clears for
            // OtherEnd.
            if (!std::exchange(doOtherEnd, true))
                return;
            m_commands->CommandStack->RunCommand([this] { m_commands->rotaryAxis().gotoAAxisEnd(); });
        });
        showIndicator(panel.indicatorOther, false);
        showIndicator(panel.indicatorPivot, false);
        // Both panels start hidden; showLathePanel later shows at most one, chosen by the mount
        // and the A axis.
        panel.box->hide();
        layout->addWidget(panel.box);
    };
    lathePanel(m_frontRear, QStringLiteral("pnlFrontRear"), QStringLiteral("Rear"), QStringLiteral("Front"));
    lathePanel(m_leftRight, QStringLiteral("pnlLeftRight"), QStringLiteral("Right"), QStringLiteral("Left"));
    m_pnlFrontRear = m_frontRear.box;
    m_pnlLeftRight = m_leftRight.box;
}

void TJogPanelForm::showIndicator(QLabel *indicator, bool ready) {
    // The ready and not-ready lamps of the two ends.
    indicator->setStyleSheet(
        ready ? QStringLiteral("QLabel { background: #2e9d3a; color: white; padding: 2px; }")
              : QStringLiteral("QLabel { background: #b33a3a; color: white; padding: 2px; }"));
    // The "ready" property keeps the lamp's state readable without parsing the style sheet.
    indicator->setProperty("ready", ready);
}

void TJogPanelForm::setLatheEnd(LathePanel &panel, _EndPoint end) {
    const bool pivot = end == PivotEnd;
    (pivot ? doPivot : doOtherEnd) = false;
    // Tells the controller which end the coming probe is for before the task runs.
    m_commands->routerTarget = pivot ? LathePivot : LatheOther;
    QString text;
    // The probing moves the machine: it runs as a task like every other machine operation.
    m_commands->CommandStack->RunCommand(
        [this, end, &text] { text = m_commands->rotaryAxis().setLatheOffset(end); });
    showLatheEnd(panel, end, text);
}

void TJogPanelForm::showLatheEnd(LathePanel &panel, _EndPoint end, const QString &text) {
    const bool pivot = end == PivotEnd;
    QLabel *label = pivot ? panel.lblPivot : panel.lblOther;
    QLabel *indicator = pivot ? panel.indicatorPivot : panel.indicatorOther;
    label->setText(text);
    // "!No Data" leaves the lamp at not ready and does not set a tooltip.
    if (text == QLatin1String("!No Data")) {
        showIndicator(indicator, false);
        return;
    }
    indicator->setToolTip(text);
    label->setVisible(true);
    const TLineAAxis &line = m_commands->LineAAxis;
    // When there is data, the lamp shows whether the controller's A-axis line has that end set,
    // not merely that text came back.
    showIndicator(indicator, pivot ? line.PivotPointIsSet : line.EndPointIsSet);
}

void TJogPanelForm::showLatheEnds(bool clear) {
    const TLineAAxis &line = m_commands->LineAAxis;
    const TKVX &kvx = TKVX::ensureGlobal();
    // Both panels get the same ends; only one is visible at a time, so either can be shown after a
    // mount change without probing again.
    for (LathePanel *panel : {&m_frontRear, &m_leftRight}) {
        panel->lblPivot->clear();
        panel->lblOther->clear();
        showIndicator(panel->indicatorPivot, false);
        showIndicator(panel->indicatorOther, false);
        if (clear)
            continue;
        // Ends restored or probed earlier are shown as set.
        if (line.EndPoint()[0] != 0 || line.EndPoint()[2] != 0) {
            showLatheEnd(*panel, PivotEnd, kvx.FormatXyz(line.PivotPoint(), AxisText::Display));
            showLatheEnd(*panel, OtherEnd, kvx.FormatXyz(line.EndPoint(), AxisText::Display));
        }
    }
}

void TJogPanelForm::showLathePanel() {
    const bool aAxis = m_commands->AAxisOn;
    // A lathe mounted along X on the deck uses the Left/Right panel; any other mount uses
    // Front/Rear.
    const bool alongX = m_commands->getPreferences().getMountPosition() == MountedUprightLatheOnDeckAlongX;
    m_pnlLeftRight->setVisible(aAxis && alongX);
    m_pnlFrontRear->setVisible(aAxis && !alongX);
}

void TJogPanelForm::showState() {
    for (size_t i = 0; i < SpeedNames.size(); ++i)
        m_speedButtons[i]->setChecked(SpeedNames[i].first == m_commands->jogging().jog.speed);
    // "+" and "-" work only at Step speed and while jogging is enabled; m_jogEnabled keeps the
    // enable from applyJogEnable, because showState also runs on its own.
    const bool step = m_commands->jogging().jog.speed == Speed::Step;
    m_btnStepIncrease->setEnabled(step && m_jogEnabled);
    m_btnStepDecrease->setEnabled(step && m_jogEnabled);
    // Text is written only when it differs. Equal text does not fire textChanged again, and the
    // cursor of an edit being typed in stays in place.
    if (m_edtStep->text() != m_commands->jogging().jog.stepText)
        m_edtStep->setText(m_commands->jogging().jog.stepText);
    if (m_edtAAxisStep->text() != m_commands->jogging().jog.aStepText)
        m_edtAAxisStep->setText(m_commands->jogging().jog.aStepText);
}

void TJogPanelForm::applyJogEnable(bool jog) {
    // A held button stays enabled while its own jog runs (the Jog enable includes IsJogging), so
    // its release always reaches the stop.
    m_jogEnabled = jog;
    for (QPushButton *button : m_jogButtons)
        button->setEnabled(jog);
    for (QRadioButton *button : m_speedButtons)
        button->setEnabled(jog);
    m_edtStep->setEnabled(jog);
    m_edtAAxisStep->setEnabled(jog);
    // The A rows, A's step and the lathe panels belong to the A axis alone.
    const bool aAxis = m_commands->AAxisOn;
    for (Button b : {Button::APos, Button::ANeg})
        jogButton(b)->setVisible(aAxis);
    m_edtAAxisStep->setVisible(aAxis);
    m_lblAAxisStep->setVisible(aAxis);
    m_lblNote->setVisible(aAxis);
    showLathePanel();
    // A panel that is hidden is disabled too when jogging is off or the A axis is off, so its
    // buttons cannot start a probe or a move.
    m_pnlFrontRear->setEnabled(jog && aAxis);
    m_pnlLeftRight->setEnabled(jog && aAxis);
    showState();
}

void TJogPanelForm::setUnitsOfMeasure() {
    const TPreferencesObject &p = m_commands->getPreferences();
    // The step follows the display unit, inches or millimetres, from the global TKVX. It runs on
    // every show, so a preference change appears the next time the window opens.
    const double value =
        TKVX::ensureGlobal().UnitSize == UsInches ? p.DefaultStepValueIN : p.DefaultStepValueMM;
    m_edtStep->setText(machine::shortestText(value));
}

QPushButton *TJogPanelForm::jogButton(JogButton button) const {
    return m_jogButtons[static_cast<size_t>(button)];
}

QRadioButton *TJogPanelForm::speedButton(JogSpeed speed) const {
    for (size_t i = 0; i < SpeedNames.size(); ++i)
        if (SpeedNames[i].first == speed)
            return m_speedButtons[i];
    // Null only for a speed that is not in SpeedNames.
    return nullptr;
}

void TJogPanelForm::releaseJogButton() {
    // Release, Leave, Hide and moving off the button can all arrive for one press; only the first
    // one reaches JogRelease.
    if (!m_pressed)
        return;
    m_pressed->setDown(false);
    m_pressed = nullptr;
    m_commands->JogRelease();
}

bool TJogPanelForm::eventFilter(QObject *watched, QEvent *event) {
    if ((watched == m_edtStep || watched == m_edtAAxisStep) && event->type() == QEvent::MouseButtonPress) {
        // Clicking into either step edit selects Step speed. Returning false lets the edit still
        // take focus and place its cursor.
        m_commands->setJogSpeed(Speed::Step);
        return false;
    }
    auto *button = qobject_cast<QPushButton *>(watched);
    const auto found = std::find(m_jogButtons.begin(), m_jogButtons.end(), button);
    // Events for the step edits other than the mouse press, and for any widget that is not one of
    // the twelve jog buttons, pass on unchanged.
    if (!button || found == m_jogButtons.end())
        return false;
    const auto which = static_cast<Button>(found - m_jogButtons.begin());
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        // Presses other than the left button, presses on a disabled button and a second press
        // while another button is held are all swallowed, so no second jog starts.
        if (static_cast<QMouseEvent *>(event)->button() != Qt::LeftButton || !button->isEnabled() ||
            m_pressed)
            return true;
        m_pressed = button;
        button->setDown(true);
        // The jog runs inside this call; the release arrives while it waits.
        m_commands->JogPress(which);
        // If the release already came while JogPress was running, releaseJogButton has cleared
        // m_pressed. Otherwise, at Step speed, one press means exactly one step, so the button is
        // let up here.
        if (m_pressed == button && m_commands->jogging().jog.speed == Speed::Step) {
            button->setDown(false);
            m_pressed = nullptr;
        }
        // Returning true keeps QPushButton from handling the press itself, so no clicked signal
        // fires.
        return true;
    case QEvent::MouseButtonRelease:
        releaseJogButton();
        return true;
    case QEvent::MouseMove:
        // Dragging off a held button ends the jog, as if the mouse had been released.
        if (m_pressed == button &&
            !button->rect().contains(static_cast<QMouseEvent *>(event)->position().toPoint()))
            releaseJogButton();
        return false;
    case QEvent::Leave:
    case QEvent::Hide:
        if (m_pressed == button)
            releaseJogButton();
        return false;
    default:
        return false;
    }
}

void TJogPanelForm::showEvent(QShowEvent *event) {
    setUnitsOfMeasure();
    // Each time the window is shown, the A step is reset to the preferences' default; showState
    // below copies it into the edit.
    m_commands->jogging().jog.aStepText =
        machine::shortestText(m_commands->getPreferences().DefaultStepValueAAxis);
    const bool aAxis = m_commands->AAxisOn;
    m_edtAAxisStep->setVisible(aAxis);
    m_lblAAxisStep->setVisible(aAxis);
    m_lblNote->setVisible(aAxis);
    for (Button b : {Button::APos, Button::ANeg})
        jogButton(b)->setVisible(aAxis);
    showLathePanel();
    showState();
    // RefreshStatusAndControls runs after the base showEvent, so it sees the window as shown.
    QWidget::showEvent(event);
    m_commands->RefreshStatusAndControls();
}

void TJogPanelForm::closeEvent(QCloseEvent *event) {
    // Unless AllowClose is set, closing only hides the window. The event is ignored, so the widget
    // and its registration as jog.panel survive to be shown again.
    if (!AllowClose) {
        hide();
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}
