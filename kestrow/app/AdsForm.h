#pragma once

// "Corvane Announcements": the titles of the stored announcements; a double click opens the
// chosen entry's address.

#include "web/Announcements.h"

#include <QDialog>

class QListWidget;

class TAdsForm : public QDialog {
    Q_OBJECT
public:
    explicit TAdsForm(QWidget *parent = nullptr);

    void setEntries(const QList<Announcements::Entry> &entries);
    QListWidget *AdsListBox() const { return m_list; }
    void AdsListBoxDblClick();

Q_SIGNALS:
    void addressChosen(const QUrl &address);

private:
    QListWidget *m_list = nullptr;
    QList<Announcements::Entry> m_entries;
};
