/*
 * Runs an incoming webhook's test through the repository and returns its result by way of
 * guardResult, which receives the error prefix.
 */
#include "domain/use_cases/integration/test_webhook_use_case.h"

#include "core/exceptions/use_case_guard.h"

namespace vintorra {

QCoro::Task<Result<WebhookTestResult>> TestWebhookUseCase::execute(QString webhookId, QString spaceId) {
    const auto call = [&]() -> QCoro::Task<WebhookTestResult> { co_return co_await m_repository.testWebhook(webhookId, spaceId); };
    co_return co_await guardResult<WebhookTestResult>(QStringLiteral("Ошибка проверки webhook: "), call);
}

} // namespace vintorra
