/*
 * Fetches a space's webhooks by handing guardResult the repository call; the id goes on as given,
 * even when empty.
 */
#include "domain/use_cases/integration/list_webhooks_use_case.h"

#include "core/exceptions/use_case_guard.h"

namespace vintorra {

QCoro::Task<Result<QList<Webhook>>> ListWebhooksUseCase::execute(QString spaceId) {
    const auto call = [&]() -> QCoro::Task<QList<Webhook>> { co_return co_await m_repository.listWebhooks(spaceId); };
    co_return co_await guardResult<QList<Webhook>>(QStringLiteral("Ошибка загрузки webhooks: "), call);
}

} // namespace vintorra
