/*
 * Turns the service's sign-in and refresh replies into one result type. Both readers look for a
 * refusal first, then for the tokens, and leave at the first thing missing with a failure that
 * names it. A full sign-in also needs a session id and a readable user; a refresh needs neither. A
 * result is marked as a success only after these checks have passed.
 */
#include "domain/entities/auth_result.h"

#include "core/exceptions/api_exception.h"
#include "core/utils/json_reader.h"

#include <stdexcept>

namespace vintorra {

using namespace json;

namespace {

// Fifteen minutes, used by both readers when the reply gives no "expires_in".
constexpr qint64 kDefaultLifetimeSeconds = 900;

// Folds empty text into none, so a token sent as "" is treated just like one left out.
std::optional<QString> nonEmptyString(const QJsonObject &payload, QLatin1StringView key) {
    auto value = optString(payload, key);
    if (!value || value->isEmpty()) return std::nullopt;
    return value;
}

// The service's refusal, when its payload carries one.
std::optional<AuthResult> refusal(const QJsonObject &payload) {
    // An empty "error" does not count as a refusal, nor does an "error_code" without an "error".
    if (auto error = nonEmptyString(payload, QLatin1StringView("error")))
        return AuthResult::failure(*error, optString(payload, QLatin1StringView("error_code")));
    return std::nullopt;
}

QString orNull(const std::optional<QString> &text) { return text ? *text : QStringLiteral("null"); }

} // namespace

AuthResult AuthResult::fromJson(const QJsonObject &payload) {
    if (auto refused = refusal(payload)) return *refused;
    auto accessToken = nonEmptyString(payload, QLatin1StringView("access_token"));
    if (!accessToken) return failure(QStringLiteral("No access token received from server"));
    auto refreshToken = nonEmptyString(payload, QLatin1StringView("refresh_token"));
    if (!refreshToken) return failure(QStringLiteral("No refresh token received from server"));
    const qint64 expiresIn = intOr(payload, QLatin1StringView("expires_in"), kDefaultLifetimeSeconds);
    auto sessionId = nonEmptyString(payload, QLatin1StringView("session_id"));
    if (!sessionId) return failure(QStringLiteral("No session_id received from server"));

    // Just the user is read under the guard: unreadable user data becomes an ordinary failure,
    // while an exception from the reads above goes to the caller.
    User user;
    try {
        user = User::fromJson(payload);
    } catch (const std::exception &e) {
        return failure(QStringLiteral("Failed to parse user data: ") + errorText(e));
    }
    AuthResult result;
    result.success = true;
    result.user = std::move(user);
    result.accessToken = std::move(accessToken);
    result.refreshToken = std::move(refreshToken);
    result.expiresIn = expiresIn;
    result.sessionId = std::move(sessionId);
    return result;
}

AuthResult AuthResult::fromRefreshJson(const QJsonObject &payload) {
    if (auto refused = refusal(payload)) return *refused;
    // Kept for the failures below: a reply can carry a code without an error text, which refusal()
    // passes over.
    const auto errorCode = optString(payload, QLatin1StringView("error_code"));
    auto accessToken = nonEmptyString(payload, QLatin1StringView("access_token"));
    if (!accessToken) return failure(QStringLiteral("No access token received from server"), errorCode);
    auto refreshToken = nonEmptyString(payload, QLatin1StringView("refresh_token"));
    if (!refreshToken) return failure(QStringLiteral("No refresh token received from server"), errorCode);
    // The session id is passed on as it came, so a successful refresh may have none.
    return refreshSuccess(*accessToken, intOr(payload, QLatin1StringView("expires_in"), kDefaultLifetimeSeconds),
                          *refreshToken, optString(payload, QLatin1StringView("session_id")));
}

AuthResult AuthResult::refreshSuccess(QString accessToken, qint64 expiresIn, QString refreshToken,
                                      std::optional<QString> sessionId) {
    AuthResult result;
    result.success = true;
    result.accessToken = std::move(accessToken);
    result.expiresIn = expiresIn;
    result.refreshToken = std::move(refreshToken);
    result.sessionId = std::move(sessionId);
    return result;
}

AuthResult AuthResult::failure(QString error, std::optional<QString> errorCode) {
    AuthResult result;
    result.error = std::move(error);
    result.errorCode = std::move(errorCode);
    return result;
}

QString AuthResult::toString() const {
    // One arg() call fills all five places in a single pass, so a "%3" inside a username or error
    // text is not replaced in turn.
    return QStringLiteral("AuthResult(success: %1, user: %2, hasAccessToken: %3, sessionId: %4, error: %5)")
        .arg(success ? QStringLiteral("true") : QStringLiteral("false"),
             user ? user->username : QStringLiteral("null"),
             accessToken ? QStringLiteral("true") : QStringLiteral("false"), orNull(sessionId), orNull(error));
}

bool AuthResult::operator==(const AuthResult &other) const {
    return success == other.success && user == other.user && accessToken == other.accessToken &&
           refreshToken == other.refreshToken && expiresIn == other.expiresIn && sessionId == other.sessionId &&
           error == other.error;
}

size_t qHash(const AuthResult &r, size_t seed) {
    auto text = [](const std::optional<QString> &t) { return t ? *t : QString(); };
    // The error code is left out because == ignores it and equal results must hash alike. Absent
    // text hashes like empty text and an absent lifetime like -1; such results may collide, and ==
    // still tells them apart.
    return qHashMulti(seed, r.success, r.user ? r.user->userId : QString(), text(r.accessToken), text(r.refreshToken),
                      r.expiresIn.value_or(-1), text(r.sessionId), text(r.error));
}

} // namespace vintorra
