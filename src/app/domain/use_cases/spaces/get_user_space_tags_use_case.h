#pragma once

#include "core/exceptions/result.h"
#include "domain/repositories/user_space_tags_repository.h"

namespace vintorra {

// The signed-in user's effective permissions in a space; both ids are required.
class GetUserSpaceTagsUseCase {
public:
    explicit GetUserSpaceTagsUseCase(UserSpaceTagsRepository &repository) : m_repository(repository) {}
    QCoro::Task<Result<UserSpaceTagsData>> execute(QString spaceId, QString userId);

private:
    UserSpaceTagsRepository &m_repository;
};

} // namespace vintorra
