/*
 * Checks the fields of an outgoing webhook one at a time, without changing them. Each check
 * returns the first rule broken as a ValidationException, or nullopt when the value passes. They
 * share no state, so callers may run them in any order and must do their own trimming.
 */
#include "domain/use_cases/integration/outgoing/outgoing_webhook_validators.h"

#include <QUrl>

namespace vintorra {

namespace {
// Decodes the message as UTF-8, which the Cyrillic literals need.
std::optional<ValidationException> outgoingRuleFailure(const char *message) {
    return ValidationException(QString::fromUtf8(message));
}
} // namespace

std::optional<ValidationException> OutgoingWebhookValidators::validateName(const std::optional<QString> &name) {
    if (!name || name->trimmed().isEmpty()) return outgoingRuleFailure("Название webhook обязательно");
    // Counts UTF-16 units of the untrimmed name: 79 letters and two spaces make 81 and are
    // refused.
    if (name->size() > 80) return outgoingRuleFailure("Название не должно превышать 80 символов");
    return std::nullopt;
}

std::optional<ValidationException> OutgoingWebhookValidators::validateDescription(const std::optional<QString> &description) {
    // An absent or empty description passes.
    if (description && description->size() > 500) return outgoingRuleFailure("Описание не должно превышать 500 символов");
    return std::nullopt;
}

std::optional<ValidationException> OutgoingWebhookValidators::validateUrl(const std::optional<QString> &url) {
    if (!url || url->trimmed().isEmpty()) return outgoingRuleFailure("URL обязателен");
    const QUrl parsed(url->trimmed(), QUrl::StrictMode);
    if (!parsed.isValid() || parsed.scheme().isEmpty() || parsed.authority().isEmpty())
        return outgoingRuleFailure("Некорректный URL");
    if (parsed.scheme().toLower() != QLatin1StringView("https")) return outgoingRuleFailure("URL должен использовать HTTPS");
    return std::nullopt;
}

std::optional<ValidationException> OutgoingWebhookValidators::validateEventTypes(const QList<OutgoingWebhookEventType> &eventTypes) {
    if (eventTypes.isEmpty()) return outgoingRuleFailure("Выберите хотя бы одно событие");
    return std::nullopt;
}

std::optional<ValidationException> OutgoingWebhookValidators::validateTrigger(TriggerMode mode,
                                                                              const std::optional<TriggerConfig> &config) {
    // No configuration counts as `all`, so mode `all` passes without one and other modes fail the
    // comparison below.
    const TriggerConfig effective = config.value_or(TriggerConfig(TriggerConfigAll{}));
    if (triggerconfig::modeOf(effective) != mode)
        return outgoingRuleFailure("Конфигурация триггера не соответствует выбранному режиму");
    if (const auto *keywords = std::get_if<TriggerConfigKeywords>(&effective)) {
        if (keywords->keywords.isEmpty()) return outgoingRuleFailure("Добавьте хотя бы одно ключевое слово");
        if (keywords->keywords.size() > 20) return outgoingRuleFailure("Не более 20 ключевых слов");
        for (const QString &keyword : keywords->keywords) {
            // Length is taken without outer spaces: " a " counts as 1 and is refused, " ab "
            // counts as 2 and passes.
            const qsizetype length = keyword.trimmed().size();
            if (length < 2) return outgoingRuleFailure("Ключевое слово должно быть длиной от 2 символов");
            if (length > 100) return outgoingRuleFailure("Ключевое слово не должно превышать 100 символов");
        }
    } else if (const auto *mention = std::get_if<TriggerConfigMention>(&effective)) {
        if (mention->botId.trimmed().isEmpty())
            return ValidationException(QStringLiteral("Выберите бота для режима \"Упоминание\""));
    }
    return std::nullopt;
}

std::optional<ValidationException> OutgoingWebhookValidators::validateContextSize(qint64 size) {
    // Both ends are allowed: 1 and 50 pass, 0 and 51 fail.
    if (size < 1 || size > 50) return outgoingRuleFailure("Размер контекста должен быть от 1 до 50");
    return std::nullopt;
}

} // namespace vintorra
