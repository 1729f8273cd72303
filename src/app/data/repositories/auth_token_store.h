#pragma once

#include "domain/entities/auth_result.h"
#include "domain/entities/user.h"

#include <QDateTime>
#include <QString>

#include <optional>

#include <qcoro/qcorotask.h>

namespace vintorra {

class Clock;
class StorageRepository;

// The signed-in session: the access token in memory only; the refresh token, session id, token
// expiry and a copy of the user's identity in the secure store. The only component that reads or
// writes these keys.
//
// Storage failures reach the caller. Operations are not serialised against each other; the memory
// token changes before the first storage call of a save or clear, so getAccessToken sees the new
// state at once.
class AuthTokenStore {
public:
    AuthTokenStore(StorageRepository &storage, Clock &clock);

    std::optional<QString> getAccessToken() const { return m_accessToken; }
    QCoro::Task<std::optional<QString>> getRefreshToken();
    QCoro::Task<std::optional<QString>> getSessionId();
    // Local time; none when missing or unreadable.
    QCoro::Task<std::optional<QDateTime>> getAccessTokenExpiry();
    // True when the expiry is missing, unreadable or strictly past.
    QCoro::Task<bool> isAccessTokenExpired();
    QCoro::Task<bool> hasValidToken();
    QCoro::Task<std::optional<User>> getCurrentUser();

    // `result` must carry a refresh token and a session id.
    QCoro::Task<> saveFullAuth(AuthResult result, User user);
    // `result` must carry a refresh token; its session id replaces the stored one only when present.
    QCoro::Task<> saveRefreshedTokens(AuthResult result);
    QCoro::Task<> markEmailVerified();
    QCoro::Task<> updateStoredEmail(QString email);

    // Forgets the whole session. The refresh token goes first, since it alone can resume a session;
    // every key is attempted even when one fails, a missing key counts as removed, and when any
    // removal failed the call fails (KeychainException naming the keys) after trying them all.
    QCoro::Task<> clearAll();
    // Signs out a session of the former single-token format ("jwt_token").
    QCoro::Task<> migrateFromSingleToken();

    // How the expiry is written: an instant in UTC with milliseconds ("2026-01-15T12:15:00.000Z").
    static QString formatExpiry(const QDateTime &instant);
    // Reads what formatExpiry wrote, and the older local-time text without a zone designator.
    static std::optional<QDateTime> parseExpiry(const QString &text);

private:
    QCoro::Task<> writeExpiry(std::optional<qint64> expiresIn);

    StorageRepository &m_storage;
    Clock &m_clock;
    std::optional<QString> m_accessToken;
};

} // namespace vintorra
