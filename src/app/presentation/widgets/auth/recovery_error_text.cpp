/*
 * Maps a failure message to screen text by looking for known fragments in its lower-cased form, so
 * letter case does not matter; the first match wins and the last line catches the rest.
 */
#include "presentation/widgets/auth/recovery_error_text.h"

namespace vintorra {

QString recoveryErrorText(const QString &message) {
    const QString lower = message.toLower();
    if (lower.contains(QLatin1String("too many requests")))
        return QStringLiteral("Слишком много запросов. Попробуйте через несколько минут.");
    if (lower.contains(QLatin1String("too many attempts"))) return QStringLiteral("Слишком много попыток. Попробуйте позже.");
    if (lower.contains(QLatin1String("invalid or expired"))) return QStringLiteral("Неверный или просроченный код");
    if (lower.contains(QLatin1String("password must be at least")))
        return QStringLiteral("Пароль должен содержать не менее 8 символов");
    // The fragments are lower case to match `lower`, while the message itself is returned with its
    // own letters.
    for (const QString &word : {QStringLiteral("email"), QStringLiteral("pin"), QStringLiteral("пароль"),
                                QStringLiteral("код"), QStringLiteral("цифры")})
        if (lower.contains(word)) return message;
    return QStringLiteral("Произошла ошибка. Попробуйте позже.");
}

} // namespace vintorra
