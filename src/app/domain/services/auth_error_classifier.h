#pragma once

#include <QString>

#include <exception>
#include <optional>

namespace vintorra {

class ApiException;

// Decides whether a failure ends the session or is only transient, and gives the banner shown after
// a forced sign-out. Codes are compared exactly (case matters).
class AuthErrorClassifier {
public:
    AuthErrorClassifier() = delete;

    // "SESSION_REVOKED", "ACCOUNT_DELETED", "TOKEN_INVALID", "INVALID_REFRESH_TOKEN", "SESSION_EXPIRED".
    static bool isWipeCode(const std::optional<QString> &code);
    // "AUTH_UPSTREAM_UNAVAILABLE", "AUTH_UPSTREAM_TIMEOUT", "AUTH_UPSTREAM_CANCELED", "AUTH_UPSTREAM_ERROR".
    static bool isTransportCode(const std::optional<QString> &code);
    // The Russian banner for a session-ending server code; none for any other code.
    static std::optional<QString> bannerMessageForCode(const std::optional<QString> &code);
    // `lowerCaseText` is already lower-cased by the caller.
    static bool looksLikeTransientFailure(const QString &lowerCaseText);
    // Network and time-out failures never end the session; an AuthException does when its server code
    // is a wipe code and its message does not look transient.
    static bool shouldInvalidateSession(const ApiException &error);
    // False when the failure's text form names an authentication refusal (AuthException, 401, 403,
    // unauthorized, forbidden); true otherwise.
    static bool isTransientConnectionError(const std::exception &error);
    static bool isTransientConnectionError(const QString &errorText);
};

} // namespace vintorra
