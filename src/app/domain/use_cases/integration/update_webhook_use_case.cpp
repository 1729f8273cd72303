/*
 * Applies a partial change to an incoming webhook: prepare checks a given name and trims the
 * texts, and execute sends the outcome or returns the failure.
 */
#include "domain/use_cases/integration/update_webhook_use_case.h"

#include "core/exceptions/use_case_guard.h"

namespace vintorra {

std::variant<WebhookChanges, ValidationException> UpdateWebhookUseCase::prepare(WebhookChanges changes) {
    // An absent name stays absent; a given one of only spaces is refused.
    if (changes.name) {
        if (changes.name->trimmed().isEmpty())
            return ValidationException(QStringLiteral("Название webhook не может быть пустым"));
        // Measured before trimming, so outer spaces count towards the 80.
        if (changes.name->size() > 80) return ValidationException(QStringLiteral("Название не должно превышать 80 символов"));
        changes.name = changes.name->trimmed();
    }
    if (changes.description) changes.description = changes.description->trimmed();
    return changes;
}

QCoro::Task<Result<Webhook>> UpdateWebhookUseCase::execute(WebhookChanges changes) {
    auto prepared = prepare(std::move(changes));
    if (const auto *failure = std::get_if<ValidationException>(&prepared)) co_return Result<Webhook>::failure(*failure);
    // A failure has already returned, so the variant must hold the changes here.
    const WebhookChanges ready = std::get<WebhookChanges>(prepared);
    const auto call = [&]() -> QCoro::Task<Webhook> { co_return co_await m_repository.updateWebhook(ready); };
    co_return co_await guardResult<Webhook>(QStringLiteral("Ошибка обновления webhook: "), call);
}

} // namespace vintorra
