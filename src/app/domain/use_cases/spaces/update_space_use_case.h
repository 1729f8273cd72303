#pragma once

#include "core/exceptions/result.h"
#include "domain/repositories/space_repository.h"

namespace vintorra {

// Checks a space update before it is sent: the id, and each given name, slug and description.
class UpdateSpaceUseCase {
public:
    struct Options {
        std::optional<QString> name;
        std::optional<QString> slug;
        std::optional<QString> description;
        bool clearAvatar = false;
    };

    explicit UpdateSpaceUseCase(SpaceRepository &repository) : m_repository(repository) {}
    QCoro::Task<Result<Space>> execute(QString spaceId, std::optional<QString> avatarFileId, Options options);

    // The first failing check, or none.
    static std::optional<QString> validate(const QString &spaceId, const Options &options);

private:
    SpaceRepository &m_repository;
};

} // namespace vintorra
