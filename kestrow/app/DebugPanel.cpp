#include "app/DebugPanel.h"

#include "controller/DrovoLink.h"

#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
const QString LineBreak = QStringLiteral("\r\n");
} // namespace

TDebugPanel::TDebugPanel(QWidget *parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("TDebugPanel"));
    setWindowTitle(QStringLiteral("drovo Debug Panel"));
    setWindowFlag(Qt::Tool);
    resize(745, 521);

    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Double Click to Clear"), this), 1);
    m_copy = new QPushButton(QStringLiteral("Copy Log to Clipboard"), this);
    top->addWidget(m_copy);
    layout->addLayout(top);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("LogListBox"));
    m_list->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_list->setUniformItemSizes(true);
    layout->addWidget(m_list, 1);

    // A double click anywhere on the list clears it, on an entry or below the last one.
    m_list->viewport()->installEventFilter(this);
    connect(m_copy, &QPushButton::clicked, this, &TDebugPanel::CopyLogToClipboardButtonClick);
}

void TDebugPanel::RefreshControls() {
    const int32_t count = DrovoLink::logCount();
    if (CurrentLogIndex >= count)
        return;
    // Each entry goes on top, so the newest ends first.
    QStringList added;
    added.reserve(count - CurrentLogIndex);
    for (; CurrentLogIndex < count; ++CurrentLogIndex)
        added.prepend(DrovoLink::logEntry(CurrentLogIndex));
    m_list->insertItems(0, added);
    // The panel follows the log: the newest entry stays in view.
    m_list->scrollToTop();
}

void TDebugPanel::LogListBoxDblClick() {
    // CurrentLogIndex stays: what was cleared does not come back, only newer entries are added.
    m_list->clear();
}

QString TDebugPanel::logText() {
    QString text = QStringLiteral("Log date: ") +
                   QLocale::system().toString(QDateTime::currentDateTime(), QLocale::ShortFormat) + LineBreak;
    for (int32_t index = DrovoLink::logCount() - 1; index >= 0; --index)
        text += DrovoLink::logEntry(index) + LineBreak;
    return text + LineBreak;
}

void TDebugPanel::CopyLogToClipboardButtonClick() {
    QApplication::clipboard()->setText(logText());
}

bool TDebugPanel::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_list->viewport() && event->type() == QEvent::MouseButtonDblClick)
        LogListBoxDblClick();
    return QWidget::eventFilter(watched, event);
}

void TDebugPanel::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    IsShown = true;
    // A panel opened while the machine is idle shows the entries at once, not at the next tick.
    RefreshControls();
}

void TDebugPanel::hideEvent(QHideEvent *event) {
    QWidget::hideEvent(event);
    IsShown = false;
}
