/*
 * Loads a webhook's delivery journal, refusing an unknown filter before the repository is called.
 */
#include "domain/use_cases/integration/outgoing/list_outgoing_deliveries_use_case.h"

#include "core/exceptions/use_case_guard.h"

namespace vintorra {

QCoro::Task<Result<QList<OutgoingWebhookDelivery>>> ListOutgoingDeliveriesUseCase::execute(QString webhookId, QString filter,
                                                                                           QString spaceId) {
    // The match is exact and case-sensitive: "failed" passes, while "Failed" and an empty string
    // are refused.
    if (filter != QLatin1StringView("all") && filter != QLatin1StringView("success") && filter != QLatin1StringView("failed"))
        co_return Result<QList<OutgoingWebhookDelivery>>::failure(ValidationException(QStringLiteral("Недопустимый фильтр")));
    const auto call = [&]() -> QCoro::Task<QList<OutgoingWebhookDelivery>> {
        // The limit is fixed at 50, so callers choose the filter but not the count.
        co_return co_await m_repository.listDeliveries(webhookId, filter, 50, true, spaceId);
    };
    co_return co_await guardResult<QList<OutgoingWebhookDelivery>>(QStringLiteral("Ошибка загрузки журнала: "), call);
}

} // namespace vintorra
