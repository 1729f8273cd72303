/*
 * Splits a signed-in session between a member, which holds the access token, and separate storage
 * keys for the refresh token, session id, expiry and user data. Sign-in writes the whole set
 * through saveFullAuth, a refresh replaces only the token part, and clearAll removes everything.
 * Each key is its own awaited write, so a failure part way leaves earlier keys new and later ones
 * old. Validity needs both the member and the stored expiry, so after a restart a save must fill
 * the member before hasValidToken can return true.
 */
#include "data/repositories/auth_token_store.h"

#include "core/exceptions/api_exception.h"
#include "core/utils/clock.h"
#include "domain/repositories/storage_repository.h"

#include <QDebug>
#include <QStringList>

namespace vintorra {

namespace {

namespace key {
// Only clearAll uses this key, to remove an entry left in storage; the saves below keep the access
// token in the member alone.
const QString accessToken = QStringLiteral("access_token");
const QString refreshToken = QStringLiteral("refresh_token");
const QString sessionId = QStringLiteral("session_id");
const QString tokenExpiry = QStringLiteral("token_expiry");
const QString userId = QStringLiteral("user_id");
const QString username = QStringLiteral("username");
const QString email = QStringLiteral("email");
const QString emailVerified = QStringLiteral("email_verified");
const QString legacyJwt = QStringLiteral("jwt_token");
const QString legacyTimestamp = QStringLiteral("token_timestamp");
} // namespace key

// Stands in when a result carries no lifetime: a save at 12:00:00 then stores an expiry of
// 12:15:00.
constexpr qint64 kDefaultLifetimeSeconds = 900;

QString boolText(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

} // namespace

AuthTokenStore::AuthTokenStore(StorageRepository &storage, Clock &clock) : m_storage(storage), m_clock(clock) {}

QString AuthTokenStore::formatExpiry(const QDateTime &instant) {
    return instant.toUTC().toString(Qt::ISODateWithMs);
}

std::optional<QDateTime> AuthTokenStore::parseExpiry(const QString &text) {
    // Text without a zone designator (the older format) is local wall time, which is how Qt reads it.
    QDateTime parsed = QDateTime::fromString(text.trimmed(), Qt::ISODateWithMs);
    if (!parsed.isValid()) return std::nullopt;
    // Changes only the zone, not the instant: on a UTC+2 machine, 12:15Z comes back as 14:15 local
    // time.
    return parsed.toLocalTime();
}

QCoro::Task<std::optional<QString>> AuthTokenStore::getRefreshToken() { co_return co_await m_storage.read(key::refreshToken); }

QCoro::Task<std::optional<QString>> AuthTokenStore::getSessionId() { co_return co_await m_storage.read(key::sessionId); }

QCoro::Task<std::optional<QDateTime>> AuthTokenStore::getAccessTokenExpiry() {
    const auto text = co_await m_storage.read(key::tokenExpiry);
    if (!text) co_return std::nullopt;
    co_return parseExpiry(*text);
}

QCoro::Task<bool> AuthTokenStore::isAccessTokenExpired() {
    const auto expiry = co_await getAccessTokenExpiry();
    if (!expiry) co_return true;
    // QDateTime compares instants, so the two zones need not match. With an expiry of 12:15:00.000
    // the token still counts as valid at exactly that millisecond and expires one later.
    co_return m_clock.now() > *expiry;
}

QCoro::Task<bool> AuthTokenStore::hasValidToken() {
    // Right after a start there is never a token in memory, and storage is not touched.
    if (!m_accessToken || m_accessToken->isEmpty()) co_return false;
    const bool expired = co_await isAccessTokenExpired();
    if (!expired) co_return true;
    const auto refreshToken = co_await getRefreshToken();
    // An expired session that still has a refresh token is left in place, because it can be
    // renewed. Without one nothing can revive it, so this query clears the session, and a failed
    // removal then reaches the caller as an exception.
    if (!refreshToken || refreshToken->isEmpty()) {
        qDebug().noquote() << "AuthTokenStore: Access token expired, no refresh token. Clearing...";
        co_await clearAll();
    }
    co_return false;
}

QCoro::Task<std::optional<User>> AuthTokenStore::getCurrentUser() {
    const auto userId = co_await m_storage.read(key::userId);
    const auto username = co_await m_storage.read(key::username);
    const auto email = co_await m_storage.read(key::email);
    const auto verified = co_await m_storage.read(key::emailVerified);
    // Identity needs all three keys to exist, though an empty stored string passes. The verified
    // flag is not required.
    if (!userId || !username || !email) co_return std::nullopt;
    User user;
    user.userId = *userId;
    user.username = *username;
    user.email = *email;
    // A missing flag compares unequal to the text and reads as unverified, as does anything but
    // the exact lowercase "true" that boolText writes.
    user.emailVerified = verified == QStringLiteral("true");
    co_return user;
}

QCoro::Task<> AuthTokenStore::writeExpiry(std::optional<qint64> expiresIn) {
    const QDateTime expiry = m_clock.now().addSecs(expiresIn.value_or(kDefaultLifetimeSeconds));
    co_await m_storage.write(key::tokenExpiry, formatExpiry(expiry));
}

QCoro::Task<> AuthTokenStore::saveFullAuth(AuthResult result, User user) {
    qDebug().noquote() << "AuthTokenStore: Saving token pair and user data to storage";
    m_accessToken = result.accessToken;
    // A missing refresh token is stored as an empty string, overwriting any previous one;
    // hasValidToken treats empty and missing alike.
    co_await m_storage.write(key::refreshToken, result.refreshToken.value_or(QString()));
    co_await m_storage.write(key::sessionId, result.sessionId.value_or(QString()));
    co_await writeExpiry(result.expiresIn);
    co_await m_storage.write(key::userId, user.userId);
    co_await m_storage.write(key::username, user.username);
    co_await m_storage.write(key::email, user.email);
    co_await m_storage.write(key::emailVerified, boolText(user.emailVerified));
}

QCoro::Task<> AuthTokenStore::saveRefreshedTokens(AuthResult result) {
    m_accessToken = result.accessToken;
    co_await m_storage.write(key::refreshToken, result.refreshToken.value_or(QString()));
    if (result.sessionId) co_await m_storage.write(key::sessionId, *result.sessionId);
    const QDateTime expiry = m_clock.now().addSecs(result.expiresIn.value_or(kDefaultLifetimeSeconds));
    co_await m_storage.write(key::tokenExpiry, formatExpiry(expiry));
    qDebug().noquote() << "AuthTokenStore: Tokens refreshed successfully, expires at "
                              + expiry.toLocalTime().toString(Qt::ISODateWithMs);
}

QCoro::Task<> AuthTokenStore::markEmailVerified() { co_await m_storage.write(key::emailVerified, boolText(true)); }

QCoro::Task<> AuthTokenStore::updateStoredEmail(QString email) {
    co_await m_storage.write(key::email, email);
    // The flag belonged to the previous address, so it is reset until markEmailVerified sets it
    // again.
    co_await m_storage.write(key::emailVerified, boolText(false));
}

QCoro::Task<> AuthTokenStore::clearAll() {
    qDebug().noquote() << "AuthTokenStore: Clearing all auth data from storage";
    m_accessToken.reset();
    // The refresh token first: while it stays, the next start resumes the session.
    static const QStringList keys{key::refreshToken, key::sessionId,   key::tokenExpiry, key::accessToken,
                                  key::userId,       key::username,    key::email,       key::emailVerified};
    QStringList failedKeys;
    // Keeps the text of the first error only, while failedKeys gathers the name of each key that
    // failed.
    std::optional<QString> firstFailure;
    for (const QString &name : keys) {
        try {
            co_await m_storage.remove(name);
        } catch (const std::exception &e) {
            failedKeys.append(name);
            if (!firstFailure) firstFailure = errorText(e);
        } catch (...) {
            failedKeys.append(name);
            if (!firstFailure) firstFailure = QStringLiteral("unknown error");
        }
    }
    if (!failedKeys.isEmpty()) {
        qWarning().noquote() << "AuthTokenStore: Could not remove " + failedKeys.join(QStringLiteral(", "));
        // Thrown after the loop so that one failure cannot stop the remaining removals. If
        // session_id and email fail, the message ends in "(session_id, email)".
        throw KeychainException(QStringLiteral("Failed to clear the saved session (%1)").arg(failedKeys.join(QStringLiteral(", "))),
                                ErrorDetails{.originalError = firstFailure});
    }
}

QCoro::Task<> AuthTokenStore::migrateFromSingleToken() {
    const auto legacy = co_await m_storage.read(key::legacyJwt);
    if (!legacy) co_return;
    qDebug().noquote() << "AuthTokenStore: Found legacy jwt_token, migrating...";
    // Once this key is gone, later calls return at the check above. The old token is not
    // converted: clearAll also drops whatever session is stored under the current keys.
    co_await m_storage.remove(key::legacyJwt);
    co_await m_storage.remove(key::legacyTimestamp);
    co_await clearAll();
    qDebug().noquote() << "AuthTokenStore: Migrated from old single-token format, user must re-login";
}

} // namespace vintorra
