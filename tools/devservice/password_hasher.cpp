/*
 * Derives and checks password digests and makes random tokens and PINs. Hashing writes its
 * iteration count and salt into the stored text; checking reads both back, derives again and
 * compares. Salts, tokens and PINs all draw on the system's random source.
 */
#include "password_hasher.h"

#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QStringList>

namespace vintorra::devservice {

namespace {

// Enough to make a leaked digest costly without making every sign-in of the test suite slow.
constexpr int kIterations = 20000;
constexpr int kDigestBytes = 32;

QByteArray derive(const QString &password, const QByteArray &salt, int iterations) {
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt, iterations,
                                             kDigestBytes);
}

QByteArray randomBytes(int count) {
    QByteArray out(count, Qt::Uninitialized);
    auto *rng = QRandomGenerator::system();
    for (int i = 0; i < count; ++i) out[i] = static_cast<char>(rng->bounded(256));
    return out;
}

} // namespace

QString PasswordHasher::hash(const QString &password) {
    // A fresh salt gives the same password a different text on each call, so two stored texts
    // cannot be compared with each other; verify has to derive again.
    const QByteArray salt = randomBytes(16);
    return QStringLiteral("pbkdf2-sha256$%1$%2$%3")
        .arg(kIterations)
        .arg(QString::fromLatin1(salt.toBase64()), QString::fromLatin1(derive(password, salt, kIterations).toBase64()));
}

bool PasswordHasher::verify(const QString &password, const QString &stored) {
    const QStringList parts = stored.split(QLatin1Char('$'));
    // "$" does not occur in base64, so a text made by hash splits into exactly four parts. A
    // malformed text counts as a failed check, not as an error.
    if (parts.size() != 4 || parts.at(0) != QLatin1String("pbkdf2-sha256")) return false;
    bool ok = false;
    // The count comes from the text and not from kIterations, so changing the constant leaves
    // older digests valid.
    const int iterations = parts.at(1).toInt(&ok);
    if (!ok || iterations <= 0) return false;
    const QByteArray salt = QByteArray::fromBase64(parts.at(2).toLatin1());
    const QByteArray expected = QByteArray::fromBase64(parts.at(3).toLatin1());
    return constantTimeEquals(derive(password, salt, iterations), expected);
}

QString tokenDigest(const QString &token) {
    return QString::fromLatin1(QCryptographicHash::hash(token.toUtf8(), QCryptographicHash::Sha256).toHex());
}

QString newSecretToken(int bytes) {
    return QString::fromLatin1(randomBytes(bytes).toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QString newPin(int digits) {
    QString pin;
    // Digits are drawn one by one and kept as text, so leading zeros survive, as in "0042".
    for (int i = 0; i < digits; ++i) pin.append(QChar(u'0' + QRandomGenerator::system()->bounded(10)));
    return pin;
}

bool constantTimeEquals(const QByteArray &a, const QByteArray &b) {
    if (a.size() != b.size()) return false;
    unsigned char diff = 0;
    // Differences of all bytes are gathered in diff with no early exit; only unequal lengths
    // return at once, above.
    for (qsizetype i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a.at(i) ^ b.at(i));
    return diff == 0;
}

} // namespace vintorra::devservice
