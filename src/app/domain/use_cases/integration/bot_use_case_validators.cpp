/*
 * Holds the field rules for bots as static checks that return an exception value instead of
 * throwing, or nothing when the field passes. The checks trim copies for their tests and change no
 * input, so a caller that wants trimmed values must trim them itself. The delivery check reuses
 * the webhook address check when the mode calls for it.
 */
#include "domain/use_cases/integration/bot_use_case_validators.h"

#include <QRegularExpression>
#include <QUrl>

namespace vintorra {

namespace {

std::optional<ValidationException> botRuleFailure(const char *message) {
    return ValidationException(QString::fromUtf8(message));
}

// Parsed strictly, with a scheme and a host that is not blank.
bool isAbsoluteWithHost(const QUrl &url) {
    return url.isValid() && !url.scheme().isEmpty() && !url.host().trimmed().isEmpty();
}

} // namespace

std::optional<ValidationException> BotUseCaseValidators::validateName(const QString &name) {
    // The first alternative needs at least two characters, with a letter or digit at both ends;
    // the second admits a single one. So "a" and "a-b" pass, while "-a" and "a-" fail.
    static const QRegularExpression pattern(QStringLiteral("^[a-z0-9][a-z0-9-]*[a-z0-9]$|^[a-z0-9]$"));
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty()) return botRuleFailure("Имя бота обязательно");
    // Tested before the pattern, which has no length limit of its own.
    if (trimmed.size() > 32) return botRuleFailure("Имя бота не должно превышать 32 символа");
    if (!pattern.match(trimmed).hasMatch()) return botRuleFailure("Имя бота: только строчные буквы, цифры и дефисы");
    return std::nullopt;
}

std::optional<ValidationException> BotUseCaseValidators::validateAvatarUrl(const std::optional<QString> &url) {
    if (!url || url->trimmed().isEmpty()) return std::nullopt;
    const QUrl parsed(url->trimmed(), QUrl::StrictMode);
    if (!isAbsoluteWithHost(parsed)) return botRuleFailure("Введите корректный URL аватара");
    // QUrl gives the scheme in lower case, so an address typed with HTTPS in capitals passes too.
    const QString scheme = parsed.scheme();
    if (scheme != QLatin1StringView("https") && scheme != QLatin1StringView("http"))
        return botRuleFailure("URL аватара должен начинаться с http:// или https://");
    return std::nullopt;
}

std::optional<ValidationException> BotUseCaseValidators::validateWebhookUrl(const std::optional<QString> &url) {
    // An absent address becomes empty text and fails below, unlike an absent avatar address, which
    // passes.
    const QString trimmed = url ? url->trimmed() : QString();
    const QUrl parsed(trimmed, QUrl::StrictMode);
    if (trimmed.isEmpty() || !isAbsoluteWithHost(parsed) || parsed.scheme() != QLatin1StringView("https") ||
        parsed.hasFragment())
        return botRuleFailure("Введите HTTPS URL webhook");
    return std::nullopt;
}

std::optional<ValidationException> BotUseCaseValidators::validateDelivery(const QList<OutgoingWebhookEventType> &eventTypes,
                                                                          BotEventDeliveryMode mode,
                                                                          const std::optional<QString> &webhookUrl) {
    // Returning first means the events and address are not looked at when nothing is delivered.
    if (mode == BotEventDeliveryMode::none) return std::nullopt;
    if (eventTypes.isEmpty()) return botRuleFailure("Выберите хотя бы одно событие");
    if (mode == BotEventDeliveryMode::webhook) return validateWebhookUrl(webhookUrl);
    return std::nullopt;
}

std::optional<ValidationException> BotUseCaseValidators::validateTexts(const std::optional<QString> &displayName,
                                                                       const std::optional<QString> &description) {
    // Spaces at the ends count: 79 letters and two spaces make 81 and fail.
    if (displayName && displayName->size() > 80) return botRuleFailure("Отображаемое имя не должно превышать 80 символов");
    if (description && description->size() > 500) return botRuleFailure("Описание не должно превышать 500 символов");
    return std::nullopt;
}

} // namespace vintorra
