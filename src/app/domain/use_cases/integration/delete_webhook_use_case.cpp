/*
 * Awaits the repository's webhook deletion through guardResult, which turns it into a Result
 * without a value; both ids go on unchecked.
 */
#include "domain/use_cases/integration/delete_webhook_use_case.h"

#include "core/exceptions/use_case_guard.h"

namespace vintorra {

QCoro::Task<Result<void>> DeleteWebhookUseCase::execute(QString webhookId, QString spaceId) {
    const auto call = [&]() -> QCoro::Task<> { co_await m_repository.deleteWebhook(webhookId, spaceId); };
    co_return co_await guardResult<void>(QStringLiteral("Ошибка удаления webhook: "), call);
}

} // namespace vintorra
