#pragma once

// The maker's announcements: a list of title=address lines fetched from the web service and kept
// in "Announcements.kvx", so that the last list shows when the service cannot be reached. The
// status area shows one entry at a time, the next every 15 seconds.

#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QUrl>

class WebClient;

class Announcements : public QObject {
    Q_OBJECT
public:
    struct Entry {
        QString title;
        QUrl address;
        bool operator==(const Entry &) const = default;
    };

    static constexpr int RotationMs = 15000;
    static constexpr char ListPath[] = "/Announcements.htm";

    // `storedFile` may lie in a folder all users share; the list then goes to `ownFile` instead
    // whenever the shared one may not be written safely (a link, another user's file, a folder
    // anyone may change). Without `ownFile` the shared file is the only place.
    explicit Announcements(QString storedFile, QString ownFile = {}, QObject *parent = nullptr);

    // The lines of the form title=address; lines without a title, or whose address is not an
    // http(s) address, are left out (with a log line).
    static QList<Entry> parse(const QByteArray &text);
    // Fetches the list and stores it; when there is no service or the fetch fails, silently reads
    // the stored list instead. Shows the first entry at once and starts the rotation.
    void load(WebClient &client);
    // The stored list, as the announcements window lists it.
    QList<Entry> stored() const;

    const QList<Entry> &entries() const { return m_entries; }
    int current() const { return m_current; }
    const QTimer &timer() const { return m_timer; }
    void stop() { m_timer.stop(); }

    // Shows the current entry and moves to the next, wrapping to the first; with no entries the
    // rotation stops.
    void AdsRotateTimer();

Q_SIGNALS:
    void entryShown(const QString &title, const QUrl &address);

private:
    void use(QList<Entry> entries);

    QString m_storedFile;
    QString m_ownFile;
    QList<Entry> m_entries;
    int m_current = 0;
    QTimer m_timer;
};
