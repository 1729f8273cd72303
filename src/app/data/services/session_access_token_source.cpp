/*
 * Adapts the refresh use case and the auth repository to the token source interface. It keeps no
 * tokens itself; each call goes to the objects it was given by reference, which must outlive it.
 */
#include "data/services/session_access_token_source.h"

#include "domain/repositories/auth_repository.h"
#include "domain/use_cases/auth/refresh_token_use_case.h"
#include "platform/device_info_service.h"

namespace vintorra {

SessionAccessTokenSource::SessionAccessTokenSource(RefreshTokenUseCase &refresh, AuthRepository &repository,
                                                   DeviceInfoService &deviceInfo)
    : m_refresh(refresh), m_repository(repository), m_deviceInfo(deviceInfo) {}

QCoro::Task<Result<RefreshedAccessToken>> SessionAccessTokenSource::refreshAccessToken() {
    const auto result = co_await m_refresh.execute(m_deviceInfo.getDeviceName(), m_deviceInfo.getUserAgent());
    // The original error object is passed on, so the caller sees the use case's own failure.
    if (result.isFailure()) co_return Result<RefreshedAccessToken>::failure(result.errorPtr());
    // A successful refresh without an access token still counts as success and carries an empty
    // string.
    co_return Result<RefreshedAccessToken>::success(
        RefreshedAccessToken{result.value().accessToken.value_or(QString()), result.value().expiresIn});
}

QCoro::Task<bool> SessionAccessTokenSource::isAccessTokenExpired() { co_return co_await m_repository.isAccessTokenExpired(); }

QCoro::Task<std::optional<QString>> SessionAccessTokenSource::getAccessToken() {
    co_return m_repository.getAccessToken();
}

} // namespace vintorra
