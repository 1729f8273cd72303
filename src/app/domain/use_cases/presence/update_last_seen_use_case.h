#pragma once

#include "core/exceptions/result.h"
#include "domain/repositories/presence_repository.h"

namespace vintorra {

// Tells the service this client is alive ("presence.update_last_seen").
class UpdateLastSeenUseCase {
public:
    explicit UpdateLastSeenUseCase(PresenceRepository &repository) : m_repository(repository) {}
    QCoro::Task<Result<void>> execute();

private:
    PresenceRepository &m_repository;
};

} // namespace vintorra
