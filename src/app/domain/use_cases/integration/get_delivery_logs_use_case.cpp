/*
 * Awaits a webhook's delivery log from the repository through guardResult; the filter is passed on
 * as text, and an unknown word isn't refused here.
 */
#include "domain/use_cases/integration/get_delivery_logs_use_case.h"

#include "core/exceptions/use_case_guard.h"

namespace vintorra {

QCoro::Task<Result<QList<WebhookDeliveryLog>>> GetDeliveryLogsUseCase::execute(QString webhookId, QString filter, QString spaceId) {
    const auto call = [&]() -> QCoro::Task<QList<WebhookDeliveryLog>> { co_return co_await m_repository.getDeliveryLogs(webhookId, filter, spaceId); };
    co_return co_await guardResult<QList<WebhookDeliveryLog>>(QStringLiteral("Ошибка загрузки журнала доставки: "), call);
}

} // namespace vintorra
