#pragma once

#include "domain/entities/user.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace vintorra {

// The answer to a sign-in, registration, account restore or token refresh.
struct AuthResult {
    bool success = false;
    std::optional<User> user;  // none for refresh results and failures
    std::optional<QString> accessToken;
    std::optional<QString> refreshToken;
    std::optional<qint64> expiresIn;  // seconds
    std::optional<QString> sessionId;
    std::optional<QString> error;
    std::optional<QString> errorCode;

    // The reply payload of "auth.login", "auth.register" and "account.restore".
    static AuthResult fromJson(const QJsonObject &payload);
    // The reply payload of "auth.refresh_token".
    static AuthResult fromRefreshJson(const QJsonObject &payload);
    static AuthResult refreshSuccess(QString accessToken, qint64 expiresIn, QString refreshToken,
                                     std::optional<QString> sessionId);
    static AuthResult failure(QString error, std::optional<QString> errorCode = std::nullopt);

    // Accepted and carrying a non-empty access token.
    bool isSuccess() const { return success && accessToken && !accessToken->isEmpty(); }

    // Never shows a token: "AuthResult(success: …, user: <username>, hasAccessToken: …, sessionId: …, error: …)".
    QString toString() const;

    // The error code takes no part.
    bool operator==(const AuthResult &other) const;
};

size_t qHash(const AuthResult &result, size_t seed = 0);

} // namespace vintorra
