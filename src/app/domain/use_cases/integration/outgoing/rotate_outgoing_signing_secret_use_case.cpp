/*
 * Asks the repository for a new signing secret for one webhook and returns its rotation result
 * through guardResult; both ids are passed on as given.
 */
#include "domain/use_cases/integration/outgoing/rotate_outgoing_signing_secret_use_case.h"

#include "core/exceptions/use_case_guard.h"

namespace vintorra {

QCoro::Task<Result<OutgoingWebhookRotationResult>> RotateOutgoingSigningSecretUseCase::execute(QString webhookId, QString spaceId) {
    const auto call = [&]() -> QCoro::Task<OutgoingWebhookRotationResult> { co_return co_await m_repository.rotateSigningSecret(webhookId, spaceId); };
    co_return co_await guardResult<OutgoingWebhookRotationResult>(QStringLiteral("Ошибка ротации секрета: "), call);
}

} // namespace vintorra
