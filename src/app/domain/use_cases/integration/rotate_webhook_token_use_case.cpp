/*
 * Requests a new token for an incoming webhook and returns the rotation result through
 * guardResult, with both ids passed on as given.
 */
#include "domain/use_cases/integration/rotate_webhook_token_use_case.h"

#include "core/exceptions/use_case_guard.h"

namespace vintorra {

QCoro::Task<Result<WebhookTokenRotationResult>> RotateWebhookTokenUseCase::execute(QString webhookId, QString spaceId) {
    const auto call = [&]() -> QCoro::Task<WebhookTokenRotationResult> { co_return co_await m_repository.rotateToken(webhookId, spaceId); };
    co_return co_await guardResult<WebhookTokenRotationResult>(QStringLiteral("Ошибка ротации токена: "), call);
}

} // namespace vintorra
