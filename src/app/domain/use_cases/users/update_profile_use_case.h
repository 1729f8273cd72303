#pragma once

#include "core/exceptions/result.h"
#include "domain/repositories/user_repository.h"

namespace vintorra {

// Saves the names, the time zone and, when one was uploaded, the avatar ("user.update_profile").
class UpdateProfileUseCase {
public:
    static constexpr qsizetype kMaxNameLength = 100;  // UTF-16 code units

    explicit UpdateProfileUseCase(UserRepository &repository) : m_repository(repository) {}
    QCoro::Task<Result<UpdateProfileResult>> execute(std::optional<QString> avatarFileId, QString firstName,
                                                     QString lastName, QString timezone);

private:
    UserRepository &m_repository;
};

} // namespace vintorra
