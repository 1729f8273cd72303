/*
 * Runs the test call for one outgoing webhook inside guardResult, so an error of the call itself
 * stays apart from the test result it returns.
 */
#include "domain/use_cases/integration/outgoing/test_outgoing_webhook_use_case.h"

#include "core/exceptions/use_case_guard.h"

namespace vintorra {

QCoro::Task<Result<OutgoingWebhookTestResult>> TestOutgoingWebhookUseCase::execute(QString webhookId, QString spaceId) {
    const auto call = [&]() -> QCoro::Task<OutgoingWebhookTestResult> { co_return co_await m_repository.testOutgoingWebhook(webhookId, spaceId); };
    co_return co_await guardResult<OutgoingWebhookTestResult>(QStringLiteral("Ошибка проверки webhook: "), call);
}

} // namespace vintorra
