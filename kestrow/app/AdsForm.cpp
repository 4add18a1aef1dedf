/*
 * Lists the titles of the announcements in a dialog and keeps the entries alongside, so a list row
 * indexes m_entries directly. A double click emits the address of the entry in the current row.
 */
#include "app/AdsForm.h"

#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

TAdsForm::TAdsForm(QWidget *parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("TAdsForm"));
    setWindowTitle(QStringLiteral("Corvane Announcements"));
    resize(420, 300);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Double click an announcement to open it."), this));
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("AdsListBox"));
    layout->addWidget(m_list, 1);
    connect(m_list, &QListWidget::itemDoubleClicked, this, [this] { AdsListBoxDblClick(); });
}

void TAdsForm::setEntries(const QList<Announcements::Entry> &entries) {
    m_entries = entries;
    m_list->clear();
    for (const Announcements::Entry &entry : entries)
        m_list->addItem(entry.title);
    if (entries.isEmpty()) {
        m_list->addItem(QStringLiteral("No announcements have been received yet."));
        // The placeholder row cannot be selected; since m_entries is empty, the row check in
        // AdsListBoxDblClick would reject it as well.
        m_list->item(0)->setFlags(Qt::NoItemFlags);
    }
}

void TAdsForm::AdsListBoxDblClick() {
    // currentRow is -1 when no row is current, which the bounds check turns into no signal.
    const int row = m_list->currentRow();
    if (row >= 0 && row < m_entries.size())
        Q_EMIT addressChosen(m_entries.at(row).address);
}
