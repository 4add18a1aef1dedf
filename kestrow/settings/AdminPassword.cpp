#include "settings/AdminPassword.h"

#include <QByteArray>
#include <QRandomGenerator>
#include <QStringList>

#include <openssl/evp.h>

namespace {

constexpr char Scheme[] = "pbkdf2-sha256";
constexpr int SaltBytes = 16;
constexpr int KeyBytes = 32;

// OpenSSL's PBKDF2: Qt's own takes twelve times as long for the same rounds, which would keep the
// prompt waiting seconds at the rounds a record needs today.
QByteArray derive(const QString &password, const QByteArray &salt, int rounds) {
    const QByteArray utf8 = password.toUtf8();
    QByteArray key(KeyBytes, Qt::Uninitialized);
    if (PKCS5_PBKDF2_HMAC(utf8.constData(), int(utf8.size()),
                          reinterpret_cast<const unsigned char *>(salt.constData()), int(salt.size()), rounds,
                          EVP_sha256(), KeyBytes, reinterpret_cast<unsigned char *>(key.data())) != 1)
        return {};
    return key;
}

int roundsOf(const QStringList &parts) {
    bool numeric = false;
    const int rounds = parts.size() == 4 ? parts[1].toInt(&numeric) : 0;
    return numeric ? rounds : 0;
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

bool AdminPassword::needsRenewal(const QString &record) {
    return roundsOf(record.trimmed().split(u'$')) < Rounds;
}

bool AdminPassword::matches(const QString &record, const QString &typed) {
    const QStringList parts = record.trimmed().split(u'$');
    if (parts.size() != 4 || parts[0] != QLatin1String(Scheme))
        return false;
    const int rounds = roundsOf(parts);
    // A record from a hand edit must not make the check run for minutes.
    if (rounds < 1 || rounds > 10'000'000)
        return false;
    const QByteArray salt = QByteArray::fromHex(parts[2].toLatin1());
    const QByteArray key = QByteArray::fromHex(parts[3].toLatin1());
    if (salt.isEmpty() || key.size() != KeyBytes)
        return false;
    const QByteArray derived = derive(typed, salt, rounds);
    return !derived.isEmpty() && sameBytes(derived, key);
}
