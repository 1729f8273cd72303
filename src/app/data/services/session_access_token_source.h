#pragma once

#include "domain/services/access_token_source.h"

namespace vintorra {

class AuthRepository;
class DeviceInfoService;
class RefreshTokenUseCase;

// The accounts side of the connection manager's token refresh: RefreshTokenUseCase with this
// device's name and user agent, and the token store (through the repository) for the rest. The
// refresh goes through the one-flight refresher, so the manager's proactive and reconnect refreshes
// and the start-up check share a single request.
class SessionAccessTokenSource final : public AccessTokenSource {
public:
    SessionAccessTokenSource(RefreshTokenUseCase &refresh, AuthRepository &repository, DeviceInfoService &deviceInfo);

    QCoro::Task<Result<RefreshedAccessToken>> refreshAccessToken() override;
    QCoro::Task<bool> isAccessTokenExpired() override;
    QCoro::Task<std::optional<QString>> getAccessToken() override;

private:
    RefreshTokenUseCase &m_refresh;
    AuthRepository &m_repository;
    DeviceInfoService &m_deviceInfo;
};

} // namespace vintorra
