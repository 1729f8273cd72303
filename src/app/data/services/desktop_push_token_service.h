#pragma once

#include "domain/services/push_token_service.h"

namespace vintorra {

class StorageRepository;

// The desktop client's push identity: a random device id made once and kept under
// "push_device_id", so it survives sign-outs and restarts. Pushes reach the desktop over its own
// WebSocket connection, hence the transport "LINUX_WS".
class DesktopPushTokenService final : public PushTokenService {
public:
    explicit DesktopPushTokenService(StorageRepository &storage) : m_storage(storage) {}
    QCoro::Task<std::optional<PushTokenInfo>> acquireToken() override;

private:
    StorageRepository &m_storage;
};

} // namespace vintorra
