#pragma once

#include "domain/entities/user.h"

#include <QString>

#include <optional>

#include <qcoro/qcorotask.h>

namespace vintorra {

// The service accepted a profile update.
struct UpdateProfileResult {};

// The "user." requests: the own profile, another member's public profile, the profile update.
// Operations throw kinds of ApiException. (The member's tags in a space, "user.space_tags", live
// with the spaces feature in UserSpaceTagsRepository.)
class UserRepository {
public:
    virtual ~UserRepository() = default;
    virtual QCoro::Task<User> getCurrentUserProfile() = 0;
    virtual QCoro::Task<User> getUserPublicProfile(QString spaceId, QString userId) = 0;
    virtual QCoro::Task<UpdateProfileResult> updateProfile(std::optional<QString> avatarFileId, QString firstName,
                                                           QString lastName, QString timezone) = 0;
};

} // namespace vintorra
