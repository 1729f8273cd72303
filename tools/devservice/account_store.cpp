/*
 * Keeps users and their sessions in memory and decides whether a presented password or token is
 * good. Opening a session hands the plain access and refresh tokens to the caller and keeps only
 * their digests, so later lookups digest what is presented and compare. Users and sessions each
 * live in a map by id, beside a list of ids that preserves creation order for listings. Times come
 * from the injected clock, so expiry moves with that clock.
 */
#include "account_store.h"

#include "password_hasher.h"

#include "core/utils/clock.h"

#include <QUuid>

namespace vintorra::devservice {

namespace {

QString newId() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

} // namespace

AccountStore::AccountStore(Clock &clock) : m_clock(clock) {}

// The email is checked before the username, so a request that clashes on both is told EMAIL_TAKEN.
// Both comparisons ignore case, and accounts marked deleted still count while they keep their name
// and email. The returned pointer refers to the shared object held by the map, so it stays valid
// while the map grows.
std::variant<DevUser *, Refusal> AccountStore::createUser(const QString &username, const QString &email,
                                                          const QString &password) {
    if (userByEmail(email)) return Refusal{QStringLiteral("Email already registered"), QStringLiteral("EMAIL_TAKEN")};
    for (const auto &existing : std::as_const(m_users))
        if (existing->username.compare(username, Qt::CaseInsensitive) == 0)
            return Refusal{QStringLiteral("Username already taken"), QStringLiteral("USERNAME_TAKEN")};
    auto user = std::make_shared<DevUser>();
    user->id = newId();
    user->username = username;
    user->email = email;
    user->passwordHash = PasswordHasher::hash(password);
    user->createdAt = m_clock.now();
    m_users.insert(user->id, user);
    m_userOrder.append(user->id);
    return user.get();
}

DevUser *AccountStore::user(const QString &id) {
    const auto it = m_users.constFind(id);
    return it == m_users.constEnd() ? nullptr : it->get();
}

DevUser *AccountStore::userByEmail(const QString &email) {
    const QString wanted = email.trimmed();
    for (const auto &user : std::as_const(m_users))
        if (user->email.compare(wanted, Qt::CaseInsensitive) == 0) return user.get();
    return nullptr;
}

QList<DevUser *> AccountStore::users() {
    QList<DevUser *> out;
    for (const auto &id : std::as_const(m_userOrder)) out.append(m_users.value(id).get());
    return out;
}

bool AccountStore::checkPassword(const DevUser &user, const QString &password) const {
    return PasswordHasher::verify(password, user.passwordHash);
}

// Changes the hash alone: sessions opened earlier stay usable until revoke or revokeAllOf ends
// them.
void AccountStore::setPassword(DevUser &user, const QString &password) { user.passwordHash = PasswordHasher::hash(password); }

IssuedTokens AccountStore::openSession(const DevUser &user, const QString &deviceName, const QString &deviceType,
                                       const QString &userAgent) {
    auto session = std::make_shared<DevSession>();
    session->id = newId();
    session->userId = user.id;
    session->deviceName = deviceName;
    session->deviceType = deviceType;
    session->userAgent = userAgent;
    session->ipAddress = QStringLiteral("127.0.0.1");
    session->createdAt = m_clock.now();
    session->lastActiveAt = session->createdAt;
    m_sessions.insert(session->id, session);
    m_sessionOrder.append(session->id);
    return issue(*session);
}

// Overwrites both digests, so the session's earlier tokens stop matching at once, even unexpired
// ones. Both lifetimes count from the same instant.
IssuedTokens AccountStore::issue(DevSession &session) {
    IssuedTokens tokens{session.id, newSecretToken(), newSecretToken(), kAccessLifetimeSeconds};
    const QDateTime now = m_clock.now();
    session.accessDigest = tokenDigest(tokens.accessToken);
    session.accessExpiresAt = now.addSecs(kAccessLifetimeSeconds);
    session.refreshDigest = tokenDigest(tokens.refreshToken);
    session.refreshExpiresAt = now.addSecs(kRefreshLifetimeSeconds);
    return tokens;
}

DevSession *AccountStore::sessionByAccessToken(const QString &accessToken) {
    if (accessToken.isEmpty()) return nullptr;
    const QString digest = tokenDigest(accessToken);
    const QDateTime now = m_clock.now();
    for (const auto &session : std::as_const(m_sessions)) {
        if (session->accessDigest != digest) continue;
        // An expiry equal to now already counts as expired: a token issued at T works until just
        // before T + kAccessLifetimeSeconds. The caller gets null without learning which check
        // failed.
        if (session->revoked || session->accessExpiresAt <= now) return nullptr;
        const DevUser *owner = user(session->userId);
        return owner && !owner->deleted ? session.get() : nullptr;
    }
    return nullptr;
}

// The order of the checks decides the answer. A token that belongs to another session than the one
// named is answered like an unknown one, and a session both revoked and expired reports
// SESSION_REVOKED. Success replaces both tokens, so presenting the same refresh token again gives
// INVALID_REFRESH_TOKEN. An expired access token does not matter here.
std::variant<IssuedTokens, Refusal> AccountStore::refresh(const QString &refreshToken,
                                                          const std::optional<QString> &sessionId) {
    const Refusal invalid{QStringLiteral("Invalid refresh token"), QStringLiteral("INVALID_REFRESH_TOKEN")};
    if (refreshToken.isEmpty()) return invalid;
    const QString digest = tokenDigest(refreshToken);
    DevSession *found = nullptr;
    for (const auto &session : std::as_const(m_sessions))
        if (session->refreshDigest == digest) found = session.get();
    if (!found) return invalid;
    if (sessionId && !sessionId->isEmpty() && *sessionId != found->id) return invalid;
    if (found->revoked) return Refusal{QStringLiteral("Session revoked"), QStringLiteral("SESSION_REVOKED")};
    const DevUser *owner = user(found->userId);
    if (!owner || owner->deleted) return Refusal{QStringLiteral("Account deleted"), QStringLiteral("ACCOUNT_DELETED")};
    if (found->refreshExpiresAt <= m_clock.now())
        return Refusal{QStringLiteral("Session expired"), QStringLiteral("SESSION_EXPIRED")};
    touch(*found);
    return issue(*found);
}

DevSession *AccountStore::session(const QString &id) {
    const auto it = m_sessions.constFind(id);
    return it == m_sessions.constEnd() ? nullptr : it->get();
}

// Leaves out revoked sessions only; one whose tokens have expired is still listed. The oldest
// session comes first.
QList<DevSession *> AccountStore::liveSessionsOf(const QString &userId) {
    QList<DevSession *> out;
    for (const auto &id : std::as_const(m_sessionOrder)) {
        DevSession *s = m_sessions.value(id).get();
        if (s->userId == userId && !s->revoked) out.append(s);
    }
    return out;
}

void AccountStore::revoke(DevSession &session) {
    // The digests stay, so a later refresh with the session's token is told why it is refused.
    session.revoked = true;
}

// An exceptSessionId that matches none of the user's sessions spares none of them.
void AccountStore::revokeAllOf(const QString &userId, const QString &exceptSessionId) {
    for (DevSession *s : liveSessionsOf(userId))
        if (s->id != exceptSessionId) revoke(*s);
}

void AccountStore::touch(DevSession &session) { session.lastActiveAt = m_clock.now(); }

} // namespace vintorra::devservice
