/*
 * A modeless dialog with a caption, a file-name label and a bar that shows activity, not an
 * amount. On show it centres on its parent, resets the bar and starts a 333 ms timer whose every
 * tick advances the bar by one. On hide the timer stops.
 */
#include "job/WaitingForm.h"

#include <QLabel>
#include <QProgressBar>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

TWaitingForm::TWaitingForm(QWidget *parent)
    : QDialog(parent)
    , m_fileName(new QLabel(this))
    , m_bar(new QProgressBar(this))
    , m_timer(new QTimer(this)) {
    setObjectName(QStringLiteral("TWaitingForm"));
    setWindowTitle(QStringLiteral("Waiting..."));
    setModal(false);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Loading file...."), this));
    layout->addWidget(m_fileName);
    m_bar->setRange(0, 100);
    m_bar->setTextVisible(false);
    m_bar->setValue(0);
    layout->addWidget(m_bar);
    setMinimumWidth(320);
    m_timer->setInterval(333);
    connect(m_timer, &QTimer::timeout, this, &TWaitingForm::advance);
}

void TWaitingForm::setFileName(const QString &name) {
    m_fileName->setText(name);
}

QString TWaitingForm::fileName() const {
    return m_fileName->text();
}

int TWaitingForm::progress() const {
    return m_bar->value();
}

void TWaitingForm::advance() {
    // At 100 the bar goes back to 0, so a full sweep of 101 steps takes about 33.6 s at 333 ms a
    // tick.
    m_bar->setValue(m_bar->value() >= 100 ? 0 : m_bar->value() + 1);
}

void TWaitingForm::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    // With no parent the dialog keeps its own placement.
    if (parentWidget())
        move(parentWidget()->geometry().center() - rect().center());
    raise();
    m_bar->setValue(0);
    m_timer->start();
}

void TWaitingForm::hideEvent(QHideEvent *event) {
    m_timer->stop();
    QDialog::hideEvent(event);
}
