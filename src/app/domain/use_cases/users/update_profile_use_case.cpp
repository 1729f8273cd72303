/*
 * Validates the names and the time zone, then passes the four values unchanged to the repository
 * through guardResult. Checks run in parameter order and the first failure ends the call, so one
 * error is reported at a time.
 */
#include "domain/use_cases/users/update_profile_use_case.h"

#include "core/exceptions/use_case_guard.h"
#include "domain/use_cases/users/iana_timezones.h"

namespace vintorra {

QCoro::Task<Result<UpdateProfileResult>> UpdateProfileUseCase::execute(std::optional<QString> avatarFileId,
                                                                        QString firstName, QString lastName,
                                                                        QString timezone) {
    using R = Result<UpdateProfileResult>;
    // Exactly 100 units pass and 101 fail; 51 emoji of two units each make 102 and are refused.
    if (firstName.size() > kMaxNameLength)
        co_return R::failure(ValidationException(QStringLiteral("Имя не может быть длиннее 100 символов")));
    if (lastName.size() > kMaxNameLength)
        co_return R::failure(ValidationException(QStringLiteral("Фамилия не может быть длиннее 100 символов")));
    // An empty zone skips the list check and still reaches the repository as empty.
    if (!timezone.isEmpty() && !IanaTimezones::isValid(timezone))
        co_return R::failure(ValidationException(QStringLiteral("Неверный часовой пояс")));
    UserRepository *repository = &m_repository;
    auto body = [repository, avatarFileId, firstName, lastName, timezone] {
            return repository->updateProfile(avatarFileId, firstName, lastName, timezone);
        };
    co_return co_await guardResult<UpdateProfileResult>(QStringLiteral("Unexpected error updating profile: "), std::move(body));
}

} // namespace vintorra
