/*
 * Checks three strings, then has the repository store them as the push endpoint.
 */
#include "domain/use_cases/notifications/register_push_endpoint_use_case.h"

#include "core/exceptions/use_case_guard.h"

namespace vintorra {

QCoro::Task<Result<void>> RegisterPushEndpointUseCase::execute(QString platform, QString token, QString transport) {
    if (platform.isEmpty() || token.isEmpty() || transport.isEmpty())
        co_return Result<void>::failure(ValidationException(QStringLiteral("Platform, transport, and token must not be empty")));
    // The repository takes platform, token, transport in that order. All three are QStrings, so
    // the compiler would accept a swapped pair.
    co_return co_await guardResult<void>(QStringLiteral("Unexpected error registering push endpoint: "), [&]() -> QCoro::Task<> {
        co_await m_repository.upsertPushEndpoint(platform, token, transport);
    });
}

} // namespace vintorra
