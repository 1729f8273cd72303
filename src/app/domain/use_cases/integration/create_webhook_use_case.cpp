/*
 * Checks and trims an incoming webhook's draft, then awaits its creation through the repository
 * under guardResult. A draft that breaks a rule comes back as a failed Result, with the repository
 * untouched.
 */
#include "domain/use_cases/integration/create_webhook_use_case.h"

#include "core/exceptions/use_case_guard.h"

#include <QUrl>

namespace vintorra {

std::variant<WebhookDraft, ValidationException> CreateWebhookUseCase::prepare(WebhookDraft draft) {
    if (draft.name.trimmed().isEmpty()) return ValidationException(QStringLiteral("Название webhook обязательно"));
    // Counted before trimming, so 80 letters and one trailing space are refused.
    if (draft.name.size() > 80) return ValidationException(QStringLiteral("Название не должно превышать 80 символов"));
    if (draft.channelId.trimmed().isEmpty()) return ValidationException(QStringLiteral("Необходимо выбрать канал"));
    if (draft.iconUrl && !draft.iconUrl->isEmpty()) {
        const QUrl icon(*draft.iconUrl, QUrl::StrictMode);
        // Only a scheme is asked for beyond valid syntax: "icons/a.png" has none and is refused.
        if (!icon.isValid() || icon.scheme().isEmpty()) return ValidationException(QStringLiteral("Некорректный URL иконки"));
    }
    // Only the name and description are trimmed; the channel id and icon address go on as given.
    draft.name = draft.name.trimmed();
    if (draft.description) draft.description = draft.description->trimmed();
    return draft;
}

QCoro::Task<Result<WebhookCreationResult>> CreateWebhookUseCase::execute(WebhookDraft draft) {
    auto prepared = prepare(std::move(draft));
    if (const auto *failure = std::get_if<ValidationException>(&prepared))
        co_return Result<WebhookCreationResult>::failure(*failure);
    const WebhookDraft ready = std::get<WebhookDraft>(prepared);
    const auto call = [&]() -> QCoro::Task<WebhookCreationResult> { co_return co_await m_repository.createWebhook(ready); };
    co_return co_await guardResult<WebhookCreationResult>(QStringLiteral("Ошибка создания webhook: "), call);
}

} // namespace vintorra
