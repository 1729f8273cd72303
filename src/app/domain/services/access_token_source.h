#pragma once

#include "core/exceptions/result.h"

#include <QString>

#include <optional>

#include <qcoro/qcorotask.h>

namespace vintorra {

// A new access token bought with the refresh token.
struct RefreshedAccessToken {
    QString accessToken;
    std::optional<qint64> expiresIn;  // lifetime in seconds as the service stated it
};

// What the connection manager needs of the accounts side to keep the session's access token fresh.
// The accounts module implements it over RefreshTokenUseCase and the token store.
class AccessTokenSource {
public:
    virtual ~AccessTokenSource() = default;

    // RefreshTokenUseCase.execute with the device name and user agent of this device. On success the
    // token store already holds the new pair. A failure is a kind of ApiException (an AuthException
    // carries the service's server code). Never throws.
    virtual QCoro::Task<Result<RefreshedAccessToken>> refreshAccessToken() = 0;
    virtual QCoro::Task<bool> isAccessTokenExpired() = 0;
    virtual QCoro::Task<std::optional<QString>> getAccessToken() = 0;
};

} // namespace vintorra
