/*
 * Lists a space's outgoing webhooks; the repository call runs inside guardResult, which receives
 * the error prefix, and the space id is passed as given.
 */
#include "domain/use_cases/integration/outgoing/list_outgoing_webhooks_use_case.h"

#include "core/exceptions/use_case_guard.h"

namespace vintorra {

QCoro::Task<Result<QList<OutgoingWebhook>>> ListOutgoingWebhooksUseCase::execute(QString spaceId) {
    const auto call = [&]() -> QCoro::Task<QList<OutgoingWebhook>> { co_return co_await m_repository.listOutgoingWebhooks(spaceId); };
    co_return co_await guardResult<QList<OutgoingWebhook>>(QStringLiteral("Ошибка загрузки webhooks: "), call);
}

} // namespace vintorra
