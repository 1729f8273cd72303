#pragma once

#include "core/exceptions/result.h"
#include "domain/repositories/presence_repository.h"

namespace vintorra {

// Tells the service whether the client's window has the user's focus ("user.focus.set").
class SetFocusStateUseCase {
public:
    explicit SetFocusStateUseCase(PresenceRepository &repository) : m_repository(repository) {}
    QCoro::Task<Result<void>> execute(bool focused);

private:
    PresenceRepository &m_repository;
};

} // namespace vintorra
