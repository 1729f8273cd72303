#pragma once

#include "domain/entities/user_space_tags_data.h"

#include <qcoro/qcorotask.h>

namespace vintorra {

// "user.space_tags": one user's effective permissions in one space. A request of the user family;
// the accounts' user repository may take it over by implementing this interface.
class UserSpaceTagsRepository {
public:
    virtual ~UserSpaceTagsRepository() = default;
    virtual QCoro::Task<UserSpaceTagsData> getUserSpaceTags(QString spaceId, QString userId) = 0;
};

} // namespace vintorra
