#pragma once

#include <QString>

namespace vintorra::devservice {

// Passwords are kept only as salted PBKDF2-SHA256 digests, in the one-text form
// "pbkdf2-sha256$<iterations>$<salt base64>$<digest base64>".
class PasswordHasher {
public:
    static QString hash(const QString &password);
    static bool verify(const QString &password, const QString &stored);
};

// Tokens are kept as their SHA-256 (hex), so a dump of the state holds nothing a client could present.
QString tokenDigest(const QString &token);
// An unguessable token: `bytes` bytes of the system's cryptographic source, base64url without padding.
QString newSecretToken(int bytes = 32);
// A PIN of `digits` decimal digits from the system's cryptographic source.
QString newPin(int digits = 4);
// Comparison whose time does not depend on where the texts differ.
bool constantTimeEquals(const QByteArray &a, const QByteArray &b);

} // namespace vintorra::devservice
