/*
 * Passes the wanted state to the repository, not a flip of the current one, and returns the
 * Webhook it answers with.
 */
#include "domain/use_cases/integration/toggle_webhook_use_case.h"

#include "core/exceptions/use_case_guard.h"

namespace vintorra {

QCoro::Task<Result<Webhook>> ToggleWebhookUseCase::execute(QString webhookId, bool isActive, QString spaceId) {
    const auto call = [&]() -> QCoro::Task<Webhook> { co_return co_await m_repository.toggleWebhook(webhookId, isActive, spaceId); };
    co_return co_await guardResult<Webhook>(QStringLiteral("Ошибка переключения webhook: "), call);
}

} // namespace vintorra
