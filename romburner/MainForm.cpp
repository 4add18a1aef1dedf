#include "MainForm.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

TfrmMain::TfrmMain(UsbBus &bus, BurnerLog &log, QWidget *parent)
    : QMainWindow(parent) {
    setObjectName(QStringLiteral("TfrmMain"));
    setWindowTitle(QStringLiteral("Firmware Updater"));
    QFont bold = font();
    bold.setBold(true);
    setFont(bold);

    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    btnBurn = new QPushButton(FirmwareBurner::burnButtonCaption(), central);
    btnBurn->setObjectName(QStringLiteral("btnBurn"));
    btnBurn->setMinimumHeight(72);
    layout->addWidget(btnBurn);
    prgBar = new QProgressBar(central);
    prgBar->setObjectName(QStringLiteral("prgBar"));
    prgBar->setRange(0, 100);
    prgBar->setValue(0);
    layout->addWidget(prgBar);
    setCentralWidget(central);

    sbrBarPanel = new QLabel(this);
    sbrBarPanel->setObjectName(QStringLiteral("sbrBarPanel"));
    sbrBarPanel->setMinimumWidth(50);
    statusBar()->setObjectName(QStringLiteral("sbrBar"));
    statusBar()->addWidget(sbrBarPanel, 1);
    statusBar()->setSizeGripEnabled(false);
    resize(460, 150);

    m_burner = std::make_unique<FirmwareBurner>(bus, log, static_cast<BurnerView &>(*this),
                                                FirmwareBurner::builtInPicture(1),
                                                FirmwareBurner::builtInPicture(2));
    connect(btnBurn, &QPushButton::clicked, this, &TfrmMain::btnBurnClick);
}

TfrmMain::~TfrmMain() = default;

void TfrmMain::btnBurnClick() {
    m_flashing = true;
    m_burner->btnBurnClick();
    m_flashing = false;
}

void TfrmMain::closeEvent(QCloseEvent *event) {
    // A board left with half its firmware does not start; the window stays until the update ends.
    if (m_flashing && !btnBurn->isEnabled()) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

void TfrmMain::setProgress(int percent) {
    prgBar->setValue(percent);
}

void TfrmMain::setStatusText(const QString &text) {
    sbrBarPanel->setText(text);
    sbrBarPanel->repaint();
}

void TfrmMain::setButtonCaption(const QString &text) {
    btnBurn->setText(text);
}

void TfrmMain::setButtonEnabled(bool enabled) {
    btnBurn->setEnabled(enabled);
}

void TfrmMain::setBusyPointer(bool busy) {
    if (busy)
        setCursor(Qt::WaitCursor);
    else
        unsetCursor();
}

void TfrmMain::showMessage(const QString &text) {
    QMessageBox::information(this, windowTitle(), text);
}

void TfrmMain::showError(const QString &text) {
    QMessageBox::critical(this, windowTitle(), text);
}

void TfrmMain::closeWindow() {
    m_flashing = false;
    close();
}

void TfrmMain::wait(int milliseconds) {
    // The window keeps painting and the progress shows while the board works. Input is taken
    // too, not held back: held clicks would reach the button once it is enabled again and start
    // a second update nobody asked for. While flashing the button is disabled and closing waits.
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}
