/*
 * Runs the modal touch plate check that getOffset opens before an armed probe. While the dialog is
 * visible, a timer polls the probe circuit every ProbeCheckIntervalMs and swaps the ready and
 * success labels. The Raise and Jog Closer buttons run their motion through
 * CommandStack->RunCommand, stopping the poll and setting m_busy until the command returns. The
 * button pressed is kept in m_answer, which the caller reads after exec(); closing the dialog any
 * other way leaves it as Cancel.
 */
#include "machine/TouchPlateTest.h"

#include "controller/ControlPanelContext.h"
#include "machine/MachineMotion.h"
#include "machine/TouchPlateProbe.h"
#include "core/CommandStack.h"
#include "core/HandleEvents.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {
const QString NoteText =
    QStringLiteral("The Router will move towards the material when [Yes] or [No] is selected");
}

TfrmTouchPlateTest::TfrmTouchPlateTest(ControlPanelContext &commands, QWidget *parent)
    : QDialog(parent)
    , m_commands(commands) {
    setObjectName(QStringLiteral("TfrmTouchPlateTest"));
    setWindowTitle(QStringLiteral("Point Collector"));
    // Without the help hint, the title bar offers only close, which rejects the dialog and so
    // counts as a Cancel.
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setSizeGripEnabled(false);

    auto *layout = new QVBoxLayout(this);
    auto *test = new QLabel(
        QStringLiteral(
            "Please test the touch plate by touching the plate to the bit or the grounded spindle."),
        this);
    test->setWordWrap(true);
    layout->addWidget(test);
    m_lblReady = new QLabel(QStringLiteral("Ready touchplate for collection then"), this);
    m_lblReady->setToolTip(QStringLiteral("Connect the touchplate magnet to the router!"));
    layout->addWidget(m_lblReady);
    m_lblSuccess = new QLabel(QStringLiteral("Success! Touch Circuit Complete"), this);
    m_lblSuccess->setStyleSheet(QStringLiteral("QLabel { color: green; font-weight: bold; }"));
    m_lblSuccess->setVisible(false);
    layout->addWidget(m_lblSuccess);
    m_lblNote = new QLabel(NoteText, this);
    m_lblNote->setWordWrap(true);
    layout->addWidget(m_lblNote);

    auto *moves = new QHBoxLayout;
    m_btnRaise = new QPushButton(QStringLiteral("Raise Router"), this);
    m_btnRaise->setToolTip(
        QStringLiteral("Moves Router Away From Material to increase space for touchplate"));
    m_btnJogCloser = new QPushButton(QStringLiteral("Jog Closer"), this);
    m_btnJogCloser->setToolTip(
        QStringLiteral("Moves Router Closer to Material to decrease space for touchplate tapoff"));
    moves->addWidget(m_btnRaise);
    moves->addWidget(m_btnJogCloser);
    layout->addLayout(moves);

    auto *question = new QLabel(
        QStringLiteral("Will touchplate be used BETWEEN the router bit and the material or spindle?"), this);
    question->setWordWrap(true);
    layout->addWidget(question);
    auto *answers = new QHBoxLayout;
    m_btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_btnYes = new QPushButton(QStringLiteral("Yes"), this);
    m_btnNo = new QPushButton(QStringLiteral("No"), this);
    m_btnNo->setToolTip(QStringLiteral("Touchplate Thickness = 0.0"));
    for (QPushButton *b : {m_btnCancel, m_btnYes, m_btnNo}) {
        // With autoDefault off, Enter does not pick an answer or start a move by accident.
        b->setAutoDefault(false);
        answers->addWidget(b);
    }
    m_btnRaise->setAutoDefault(false);
    m_btnJogCloser->setAutoDefault(false);
    layout->addLayout(answers);

    m_timer = new QTimer(this);
    m_timer->setInterval(ProbeCheckIntervalMs);
    connect(m_timer, &QTimer::timeout, this, &TfrmTouchPlateTest::checkProbe);
    connect(m_btnCancel, &QPushButton::clicked, this, [this] { finish(Answer::Cancel); });
    connect(m_btnYes, &QPushButton::clicked, this, [this] { finish(Answer::Yes); });
    connect(m_btnNo, &QPushButton::clicked, this, [this] { finish(Answer::No); });
    connect(m_btnRaise, &QPushButton::clicked, this, &TfrmTouchPlateTest::raiseRouter);
    connect(m_btnJogCloser, &QPushButton::pressed, this, &TfrmTouchPlateTest::jogCloserPressed);
    connect(m_btnJogCloser, &QPushButton::released, this, &TfrmTouchPlateTest::jogCloserReleased);
    // The filter watches for the pointer leaving the jog button while it is held.
    m_btnJogCloser->installEventFilter(this);
}

bool TfrmTouchPlateTest::probeCheckRunning() const {
    return m_timer->isActive();
}

void TfrmTouchPlateTest::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    // Reset on every showing, so a reused dialog does not return the previous run's answer.
    m_answer = Answer::Cancel;
    m_btnNo->setVisible(true);
    m_lblNote->setText(NoteText);
    m_timer->start();
}

void TfrmTouchPlateTest::hideEvent(QHideEvent *event) {
    m_timer->stop();
    QDialog::hideEvent(event);
}

bool TfrmTouchPlateTest::eventFilter(QObject *watched, QEvent *event) {
    // Leaving the button while it is held ends the jog as a release would.
    if (watched == m_btnJogCloser && event->type() == QEvent::Leave && m_jogHeld)
        jogCloserReleased();
    return QDialog::eventFilter(watched, event);
}

void TfrmTouchPlateTest::checkProbe() {
    // Skips polling while a raise or jog command is running.
    if (m_busy)
        return;
    const bool complete = m_commands.touchPlate().touchplateCircuitComplete();
    m_lblSuccess->setVisible(complete);
    m_lblReady->setVisible(!complete);
    m_lblNote->setVisible(!complete);
    handleEvents(13);
}

void TfrmTouchPlateTest::finish(Answer answer) {
    m_timer->stop();
    m_answer = answer;
    // Cancel rejects the dialog and Yes or No accept it. Either way the caller reads answer()
    // afterwards.
    if (answer == Answer::Cancel)
        reject();
    else
        accept();
}

void TfrmTouchPlateTest::raiseRouter() {
    m_timer->stop();
    m_busy = true;
    m_commands.CommandStack->RunCommand([this] { m_commands.machineMotion().MoveAwayFromMaterial(); });
    m_busy = false;
    // The dialog may have closed while the command ran, so polling resumes only if it is still
    // visible.
    if (isVisible())
        m_timer->start();
}

void TfrmTouchPlateTest::jogCloserPressed() {
    m_timer->stop();
    m_busy = true;
    // Set before the blocking jog, so a release or leave event arriving during it knows a jog is
    // in progress.
    m_jogHeld = true;
    // The jog waits for its motion here; the release arrives meanwhile and stops it.
    m_commands.CommandStack->RunCommand([this] { m_commands.machineMotion().JogCloserToMaterial(); });
    m_jogHeld = false;
    m_busy = false;
    if (isVisible())
        m_timer->start();
}

void TfrmTouchPlateTest::jogCloserReleased() {
    // The guard makes a release that follows a Leave, or one with no jog running, do nothing.
    if (!m_jogHeld)
        return;
    m_jogHeld = false;
    // Requests a soft stop, which ends the jog that jogCloserPressed is still waiting on.
    m_commands.CommandStack->RunCommand([this] { m_commands.CommandStack->RequestSoftStop(); });
}
