/*
 * Renews the session tokens, provided a refresh token is stored, and sorts a failed answer into an
 * exception type. The sorting goes from the most explicit evidence to the weakest: the error code
 * field, then a code written in the message, then known phrases.
 */
#include "domain/use_cases/auth/refresh_token_use_case.h"

#include "core/exceptions/use_case_guard.h"

#include <QRegularExpression>

namespace vintorra {

namespace {

bool containsAny(const QString &text, std::initializer_list<const char *> needles) {
    for (const char *needle : needles)
        if (text.contains(QLatin1StringView(needle))) return true;
    return false;
}

} // namespace

ApiError RefreshTokenUseCase::mapRefreshFailure(const AuthResult &result) {
    const QString message = result.error.value_or(QStringLiteral("Token refresh failed")).trimmed();
    const QString lower = message.toLower();
    // A separate, non-empty error code settles it: the failure is an AuthException whatever the
    // message says, even if it mentions a timeout.
    if (result.errorCode && !result.errorCode->isEmpty())
        return AuthException::unauthorized(message, *result.errorCode).clone();
    if (lower.contains(QStringLiteral("no refresh token"))) return AuthException::unauthorized(message).clone();

    // Matched against the lowercased text, so "code = Unauthenticated" yields "unauthenticated". A
    // code outside the four below decides nothing and falls through to the phrases.
    static const QRegularExpression codePattern(QStringLiteral("code\\s*=\\s*([a-z0-9_.-]+)"));
    const QRegularExpressionMatch match = codePattern.match(lower);
    if (match.hasMatch()) {
        const QString code = match.captured(1);
        if (code == QStringLiteral("unauthenticated") || code == QStringLiteral("not_found") ||
            code == QStringLiteral("failed_precondition") || code == QStringLiteral("permission_denied"))
            return AuthException::unauthorized(message, code).clone();
    }
    // Order matters from here on, as the first hit wins: "network error: token expired" becomes a
    // NetworkException, not an AuthException.
    if (lower.contains(QStringLiteral("timeout"))) return TimeoutException(message, std::chrono::seconds(30)).clone();
    if (containsAny(lower, {"networkexception", "websocket disconnected", "network error", "no connection",
                            "connection refused", "connection reset", "service unavailable",
                            "temporarily unavailable", "internal server error", "bad gateway", "socket"}))
        return NetworkException(message).clone();
    if (containsAny(lower, {"unauthorized", "invalid refresh token", "invalid token", "session revoked",
                            "session expired", "session not found", "token expired"}))
        return AuthException::unauthorized(message).clone();
    return UnknownApiException(message).clone();
}

QCoro::Task<Result<AuthResult>> RefreshTokenUseCase::execute(QString deviceName, QString userAgent) {
    co_return co_await guardResult<AuthResult>(QStringLiteral("Token refresh error: "), [&]() -> QCoro::Task<AuthResult> {
        const auto refreshToken = co_await m_repository.getRefreshToken();
        // The token is read only to see that there is one; without it the service is not asked.
        if (!refreshToken || refreshToken->isEmpty())
            throw AuthException::unauthorized(QStringLiteral("No refresh token available. Please login again."));
        const AuthResult result =
            co_await m_repository.refreshTokens(deviceName, QStringLiteral("desktop"), userAgent);
        if (result.isSuccess()) co_return result;
        // The lambda has no co_return after this, so it relies on raise() throwing. The throw
        // keeps the mapped type.
        mapRefreshFailure(result)->raise();
    });
}

} // namespace vintorra
