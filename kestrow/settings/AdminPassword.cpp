#include "settings/AdminPassword.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QStringList>

namespace {

constexpr char Scheme[] = "pbkdf2-sha256";
constexpr int Rounds = 20000;
constexpr int SaltBytes = 16;
constexpr int KeyBytes = 32;

QByteArray derive(const QString &password, const QByteArray &salt, int rounds) {
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt, rounds,
                                              KeyBytes);
}

// Every byte is looked at, so the time taken does not tell how much of a guess was right.
bool sameBytes(const QByteArray &a, const QByteArray &b) {
    if (a.size() != b.size())
        return false;
    unsigned char difference = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
}

} // namespace

QString AdminPassword::makeRecord(const QString &password) {
    QByteArray salt(SaltBytes, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(salt.data()), SaltBytes / 4);
    return QStringLiteral("%1$%2$%3$%4")
        .arg(QLatin1String(Scheme))
        .arg(Rounds)
        .arg(QString::fromLatin1(salt.toHex()), QString::fromLatin1(derive(password, salt, Rounds).toHex()));
}

bool AdminPassword::matches(const QString &record, const QString &typed) {
    const QStringList parts = record.trimmed().split(u'$');
    if (parts.size() != 4 || parts[0] != QLatin1String(Scheme))
        return false;
    bool numeric = false;
    const int rounds = parts[1].toInt(&numeric);
    // A record from a hand edit must not make the check run for minutes.
    if (!numeric || rounds < 1 || rounds > 10'000'000)
        return false;
    const QByteArray salt = QByteArray::fromHex(parts[2].toLatin1());
    const QByteArray key = QByteArray::fromHex(parts[3].toLatin1());
    if (salt.isEmpty() || key.size() != KeyBytes)
        return false;
    return sameBytes(derive(typed, salt, rounds), key);
}
