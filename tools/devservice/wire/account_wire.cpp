/*
 * Turns account records into the JSON objects of the replies. The user record is the base: the
 * member profile takes keys away from it, and the sign-in reply adds the token pair to it.
 */
#include "wire/account_wire.h"

#include "account_store.h"
#include "wire/wire_time.h"

namespace vintorra::devservice::wire {

namespace {

// An empty value leaves its key out altogether, so a reader sees a missing key and not an empty
// text.
void insertIfSet(QJsonObject &out, const char *key, const QString &value) {
    if (!value.isEmpty()) out.insert(QLatin1String(key), value);
}

} // namespace

QJsonObject user(const DevUser &user) {
    QJsonObject out{{"user_id", user.id},
                    {"username", user.username},
                    {"email", user.email},
                    {"email_verified", user.emailVerified}};
    insertIfSet(out, "first_name", user.firstName);
    insertIfSet(out, "last_name", user.lastName);
    insertIfSet(out, "timezone", user.timezone);
    insertIfSet(out, "avatar_url", user.avatarUrl);
    if (!user.avatarUrls.isEmpty()) out.insert("avatar_urls", user.avatarUrls);
    out.insert("is_deleted", user.deleted);
    return out;
}

QJsonObject memberProfile(const DevUser &member) {
    QJsonObject out = user(member);
    // The profile starts from the full record, so a private field added to user also reaches other
    // members unless it is removed here.
    out.remove("email");
    out.remove("email_verified");
    return out;
}

QJsonObject signIn(const DevUser &signedIn, const IssuedTokens &issued) {
    QJsonObject out = user(signedIn);
    const QJsonObject pair = tokens(issued);
    // The tokens are merged in flat, not nested. The two key sets do not overlap now; a key added
    // to both would take its value from the tokens.
    for (auto it = pair.constBegin(); it != pair.constEnd(); ++it) out.insert(it.key(), it.value());
    return out;
}

QJsonObject tokens(const IssuedTokens &tokens) {
    return {{"access_token", tokens.accessToken},
            {"refresh_token", tokens.refreshToken},
            {"expires_in", tokens.expiresIn},
            {"session_id", tokens.sessionId}};
}

// The record does not say which session is asking, so the caller passes that in as current.
QJsonObject session(const DevSession &session, bool current) {
    return {{"session_id", session.id},
            {"device_name", session.deviceName},
            {"device_type", session.deviceType},
            {"ip_address", session.ipAddress},
            {"location", QStringLiteral("Localhost")},
            {"last_used_at", isoTime(session.lastActiveAt)},
            {"created_at", isoTime(session.createdAt)},
            {"is_current", current}};
}

} // namespace vintorra::devservice::wire
