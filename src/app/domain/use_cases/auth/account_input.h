#pragma once

#include "core/exceptions/api_exception.h"
#include "core/exceptions/result.h"
#include "domain/entities/auth_result.h"

#include <QRegularExpression>
#include <QString>

namespace vintorra::account_input {

// The input rules the account use cases share. Patterns must match the whole text (a trailing line
// break does not match); letter and digit ranges are ASCII only.
inline bool matchesWhole(const QString &text, const QRegularExpression &pattern) {
    return pattern.match(text).hasMatch();
}
inline const QRegularExpression &nicknamePattern() {
    static const QRegularExpression p(QStringLiteral("\\A[a-zA-Z0-9_]+\\z"));
    return p;
}
inline const QRegularExpression &emailPattern() {
    static const QRegularExpression p(QStringLiteral("\\A[a-zA-Z0-9._%+-]+@[a-zA-Z0-9.-]+\\.[a-zA-Z]{2,}\\z"));
    return p;
}
inline const QRegularExpression &pinPattern() {
    static const QRegularExpression p(QStringLiteral("\\A[0-9]{4}\\z"));
    return p;
}
inline const QRegularExpression &slugPattern() {
    static const QRegularExpression p(QStringLiteral("\\A[a-z0-9_]+\\z"));
    return p;
}

template <typename T>
Result<T> rejected(const QString &message) {
    return Result<T>::failure(ValidationException(message));
}

// The refusal of a sign-in or restore as the screens show it. `pendingDeletionCheck` is the sign-in's
// offer to restore an account that is pending deletion.
inline AuthException signInRefusal(const AuthResult &answer, const QString &defaultMessage, bool pendingDeletionCheck) {
    const QString message = answer.error.value_or(defaultMessage);
    if (pendingDeletionCheck && answer.errorCode == QStringLiteral("ACCOUNT_PENDING_DELETION"))
        return AuthException::accountPendingDeletion(message);
    const QString lower = message.toLower();
    if (lower.contains(QStringLiteral("invalid")) || lower.contains(QStringLiteral("credentials")) ||
        lower.contains(QStringLiteral("password")))
        return AuthException(QStringLiteral("Invalid email or password"), QStringLiteral("invalid_credentials"));
    return AuthException(message);
}

} // namespace vintorra::account_input
