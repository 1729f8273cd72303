#pragma once

#include "domain/entities/push_token_info.h"

#include <optional>

#include <qcoro/qcorotask.h>

namespace vintorra {

// The identity under which this client registers as a push endpoint.
class PushTokenService {
public:
    virtual ~PushTokenService() = default;
    // None when the platform offers no identity.
    virtual QCoro::Task<std::optional<PushTokenInfo>> acquireToken() = 0;
};

} // namespace vintorra
