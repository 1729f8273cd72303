#pragma once

#include "core/exceptions/result.h"
#include "domain/repositories/presence_repository.h"

namespace vintorra {

// Other users' presences; an empty list answers at once without a request.
class GetMultiplePresencesUseCase {
public:
    explicit GetMultiplePresencesUseCase(PresenceRepository &repository) : m_repository(repository) {}
    QCoro::Task<Result<QList<UserPresence>>> execute(QStringList userIds);

private:
    PresenceRepository &m_repository;
};

} // namespace vintorra
