/*
 * Sorts failures by exact server codes and by fragments of their text, using constant tables and
 * no other state. The two main decisions lean the same way: shouldInvalidateSession ends a session
 * only on a listed code, after ruling out network, time-out and transient-looking errors, while
 * isTransientConnectionError calls everything transient unless the text names a refusal. They are
 * not opposites, so one cannot stand in for the other.
 */
#include "domain/services/auth_error_classifier.h"

#include "core/exceptions/api_exception.h"

#include <QLatin1StringView>

#include <array>

namespace vintorra {

namespace {

// Matches substrings case-sensitively, so the text must already be lower-cased and the needles
// written in lower case.
template <std::size_t N>
bool containsAny(const QString &text, const std::array<QLatin1StringView, N> &needles) {
    for (const auto &needle : needles)
        if (text.contains(needle)) return true;
    return false;
}

// Compares the whole code, unlike containsAny; an absent code matches nothing.
template <std::size_t N>
bool isOneOf(const std::optional<QString> &code, const std::array<QLatin1StringView, N> &codes) {
    if (!code) return false;
    for (const auto &c : codes)
        if (*code == c) return true;
    return false;
}

// Each code here also has a banner in bannerMessageForCode; a code added to one place needs adding
// to the other.
constexpr std::array kWipeCodes{
    QLatin1StringView("SESSION_REVOKED"), QLatin1StringView("ACCOUNT_DELETED"), QLatin1StringView("TOKEN_INVALID"),
    QLatin1StringView("INVALID_REFRESH_TOKEN"), QLatin1StringView("SESSION_EXPIRED"),
};

// Shares no entry with kWipeCodes, so these codes never end a session.
constexpr std::array kTransportCodes{
    QLatin1StringView("AUTH_UPSTREAM_UNAVAILABLE"), QLatin1StringView("AUTH_UPSTREAM_TIMEOUT"),
    QLatin1StringView("AUTH_UPSTREAM_CANCELED"), QLatin1StringView("AUTH_UPSTREAM_ERROR"),
};

constexpr std::array kTransientMarkers{
    QLatin1StringView("networkexception"),   QLatin1StringView("timeout"),
    QLatin1StringView("websocket disconnected"), QLatin1StringView("connection refused"),
    QLatin1StringView("connection reset"),   QLatin1StringView("network error"),
    QLatin1StringView("no connection"),      QLatin1StringView("socket"),
};

constexpr std::array kAuthRefusalMarkers{
    QLatin1StringView("authexception"), QLatin1StringView("401"),       QLatin1StringView("403"),
    QLatin1StringView("unauthorized"),  QLatin1StringView("forbidden"),
};

} // namespace

bool AuthErrorClassifier::isWipeCode(const std::optional<QString> &code) { return isOneOf(code, kWipeCodes); }

bool AuthErrorClassifier::isTransportCode(const std::optional<QString> &code) { return isOneOf(code, kTransportCodes); }

// Codes outside the wipe list, transport codes included, yield no banner.
std::optional<QString> AuthErrorClassifier::bannerMessageForCode(const std::optional<QString> &code) {
    if (!code) return std::nullopt;
    if (*code == QLatin1String("ACCOUNT_DELETED")) return QStringLiteral("Этот аккаунт был удалён");
    if (*code == QLatin1String("SESSION_REVOKED")) return QStringLiteral("Сессия завершена");
    if (*code == QLatin1String("SESSION_EXPIRED")) return QStringLiteral("Срок сессии истёк, войдите снова");
    if (*code == QLatin1String("TOKEN_INVALID") || *code == QLatin1String("INVALID_REFRESH_TOKEN"))
        return QStringLiteral("Войдите в аккаунт ещё раз");
    return std::nullopt;
}

bool AuthErrorClassifier::looksLikeTransientFailure(const QString &lowerCaseText) {
    return containsAny(lowerCaseText, kTransientMarkers);
}

bool AuthErrorClassifier::shouldInvalidateSession(const ApiException &error) {
    if (dynamic_cast<const NetworkException *>(&error) || dynamic_cast<const TimeoutException *>(&error)) return false;
    // Runs before the code check and so outranks it: an AuthException with "SESSION_REVOKED" and
    // the message "Connection reset" leaves the session in place.
    if (looksLikeTransientFailure(error.message().toLower())) return false;
    if (const auto *auth = dynamic_cast<const AuthException *>(&error)) return isWipeCode(auth->serverCode());
    return false;
}

bool AuthErrorClassifier::isTransientConnectionError(const std::exception &error) {
    return isTransientConnectionError(errorText(error));
}

// Empty text counts as transient. "403 Forbidden" lower-cases to "403 forbidden", matches a marker
// and gives false.
bool AuthErrorClassifier::isTransientConnectionError(const QString &errorText) {
    return !containsAny(errorText.toLower(), kAuthRefusalMarkers);
}

} // namespace vintorra
