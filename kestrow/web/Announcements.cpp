/*
 * Keeps a list of title and address entries, fetched from the web service and cached in a file,
 * and emits them one at a time on a repeating timer. load picks the fetched list or the cached one
 * and hands it to use, which restarts the rotation from the first entry at once.
 */
#include "web/Announcements.h"
#include "core/RegularFile.h"

#include "settings/AtomicFile.h"
#include "web/WebClient.h"

#include <QFile>
#include <QLoggingCategory>

// The category itself is defined with the web client.
Q_DECLARE_LOGGING_CATEGORY(lcWeb)

Announcements::Announcements(QString storedFile, QString ownFile, QObject *parent)
    : QObject(parent)
    , m_storedFile(std::move(storedFile))
    , m_ownFile(std::move(ownFile)) {
    m_timer.setInterval(RotationMs);
    connect(&m_timer, &QTimer::timeout, this, &Announcements::AdsRotateTimer);
}

QList<Announcements::Entry> Announcements::parse(const QByteArray &text) {
    QList<Entry> entries;
    for (const QByteArray &raw : text.split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        const qsizetype equals = line.indexOf(u'=');
        // equals <= 0 also drops a line that begins with '=', since its title would be empty.
        if (line.isEmpty() || equals <= 0)
            continue;
        Entry entry{line.left(equals).trimmed(), QUrl(line.mid(equals + 1).trimmed(), QUrl::StrictMode)};
        if (entry.title.isEmpty())
            continue;
        if (!WebClient::isWebAddress(entry.address)) {
            qCInfo(lcWeb) << "announcement left out, its address is not a web address:" << line;
            continue;
        }
        entries.append(entry);
    }
    return entries;
}

QList<Announcements::Entry> Announcements::stored() const {
    QFile file(m_storedFile);
    if (!RegularFile::openForReading(file).isEmpty())
        return {};
    return parse(file.readAll());
}

void Announcements::load(WebClient &client) {
    if (client.hasService()) {
        const WebClient::Reply reply =
            client.get(client.serviceUrl(QString::fromLatin1(ListPath)), WebClient::AnnouncementBytes);
        if (reply.ok) {
            // With no own file, or the same one, a failed write is only logged.
            const bool shared = !m_ownFile.isEmpty() && m_ownFile != m_storedFile;
            QString failure = AtomicFile::tryWrite(
                m_storedFile, reply.body, shared ? AtomicFile::Folder::Shared : AtomicFile::Folder::Own);
            if (!failure.isEmpty() && shared) {
                qCWarning(lcWeb) << "the shared announcements file" << m_storedFile
                                 << "was not written:" << failure << "- keeping them in" << m_ownFile;
                // For the rest of the session the list is the operator's own, read and written there.
                m_storedFile = m_ownFile;
                failure = AtomicFile::tryWrite(m_storedFile, reply.body);
            }
            if (!failure.isEmpty())
                qCWarning(lcWeb) << "could not store the announcements:" << failure;
            // The fetched list is shown even when it could not be stored.
            use(parse(reply.body));
            return;
        }
    }
    use(stored());
}

void Announcements::use(QList<Entry> entries) {
    m_entries = std::move(entries);
    m_current = 0;
    AdsRotateTimer();
}

void Announcements::AdsRotateTimer() {
    if (m_entries.isEmpty()) {
        m_timer.stop();
        return;
    }
    if (m_current >= m_entries.size())
        m_current = 0;
    const Entry &entry = m_entries.at(m_current);
    Q_EMIT entryShown(entry.title, entry.address);
    // With three entries the calls show 0, 1, 2, 0 and so on; the first call comes from use, the
    // rest from the timer.
    m_current = (m_current + 1) % static_cast<int>(m_entries.size());
    // Starting only when idle keeps a running timer's phase, instead of restarting the interval on
    // each timeout.
    if (!m_timer.isActive())
        m_timer.start();
}
