#pragma once

#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <memory>
#include <optional>
#include <variant>

namespace vintorra {
class Clock;
}

namespace vintorra::devservice {

struct DevUser {
    QString id;
    QString username;
    QString email;
    bool emailVerified = false;
    QString passwordHash;
    QString firstName;  // empty: not set
    QString lastName;
    QString timezone;
    QString avatarUrl;
    QJsonObject avatarUrls;
    QDateTime createdAt;
    // Self-deletion: the account is hidden from sign-in until restored or the restore window closes.
    bool deleted = false;
    QDateTime deletionScheduledFor;
    QDateTime restoreUntil;
};

struct DevSession {
    QString id;
    QString userId;
    QString deviceName;
    QString deviceType;
    QString userAgent;
    QString ipAddress;
    QDateTime createdAt;
    QDateTime lastActiveAt;
    QString accessDigest;   // the current access token's digest; earlier ones stop working at rotation
    QDateTime accessExpiresAt;
    QString refreshDigest;  // the one refresh token that may still be used
    QDateTime refreshExpiresAt;
    bool revoked = false;
};

// What a sign-in, registration, restore or refresh hands out. The tokens exist in the clear only here.
struct IssuedTokens {
    QString sessionId;
    QString accessToken;
    QString refreshToken;
    qint64 expiresIn = 0;
};

// A refusal with the text and code the service answers with.
struct Refusal {
    QString error;
    QString errorCode;
};

// Users and their device sessions, in memory. Passwords and tokens are stored as digests only.
class AccountStore {
public:
    static constexpr qint64 kAccessLifetimeSeconds = 900;
    static constexpr qint64 kRefreshLifetimeSeconds = 30 * 24 * 3600;

    explicit AccountStore(Clock &clock);

    Clock &clock() const { return m_clock; }

    // Refusal when the e-mail or the user name is taken.
    std::variant<DevUser *, Refusal> createUser(const QString &username, const QString &email, const QString &password);
    DevUser *user(const QString &id);
    DevUser *userByEmail(const QString &email);  // e-mail compared without regard to case
    QList<DevUser *> users();
    bool checkPassword(const DevUser &user, const QString &password) const;
    void setPassword(DevUser &user, const QString &password);

    IssuedTokens openSession(const DevUser &user, const QString &deviceName, const QString &deviceType,
                             const QString &userAgent);
    // A live session whose current access token this is and has not expired; none otherwise.
    DevSession *sessionByAccessToken(const QString &accessToken);
    // Rotation: the presented refresh token is spent and a new pair issued; a spent, unknown, expired
    // or revoked token, or a session id that is not the token's, is refused.
    std::variant<IssuedTokens, Refusal> refresh(const QString &refreshToken, const std::optional<QString> &sessionId);
    DevSession *session(const QString &id);
    QList<DevSession *> liveSessionsOf(const QString &userId);
    void revoke(DevSession &session);
    void revokeAllOf(const QString &userId, const QString &exceptSessionId = {});
    void touch(DevSession &session);

private:
    IssuedTokens issue(DevSession &session);

    Clock &m_clock;
    QHash<QString, std::shared_ptr<DevUser>> m_users;
    QList<QString> m_userOrder;
    QHash<QString, std::shared_ptr<DevSession>> m_sessions;
    QList<QString> m_sessionOrder;
};

} // namespace vintorra::devservice
