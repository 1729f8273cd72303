/*
 * Reads one outgoing webhook by its id and space id, passing both on as given and letting
 * guardResult shape the outcome with its error prefix.
 */
#include "domain/use_cases/integration/outgoing/get_outgoing_webhook_use_case.h"

#include "core/exceptions/use_case_guard.h"

namespace vintorra {

QCoro::Task<Result<OutgoingWebhook>> GetOutgoingWebhookUseCase::execute(QString webhookId, QString spaceId) {
    const auto call = [&]() -> QCoro::Task<OutgoingWebhook> { co_return co_await m_repository.getOutgoingWebhook(webhookId, spaceId); };
    co_return co_await guardResult<OutgoingWebhook>(QStringLiteral("Ошибка загрузки webhook: "), call);
}

} // namespace vintorra
