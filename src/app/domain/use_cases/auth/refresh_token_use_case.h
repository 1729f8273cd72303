#pragma once

#include "core/exceptions/result.h"
#include "domain/repositories/auth_repository.h"

namespace vintorra {

// Buys a new token pair through the repository's one-flight refresher, and turns a failed refresh
// into the kind of ApiException that tells the connection manager what to do: an AuthException for
// a refusal (carrying the service's code), a TimeoutException or NetworkException for what may heal.
class RefreshTokenUseCase {
public:
    explicit RefreshTokenUseCase(AuthRepository &repository) : m_repository(repository) {}

    // On success the token store already holds the new pair.
    QCoro::Task<Result<AuthResult>> execute(QString deviceName, QString userAgent);

    // The kind of failure a failed refresh result stands for.
    static ApiError mapRefreshFailure(const AuthResult &result);

private:
    AuthRepository &m_repository;
};

} // namespace vintorra
