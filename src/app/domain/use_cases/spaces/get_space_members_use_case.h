/*
 * Declares the member listing, whose short overload asks for a page with the default options.
 */
#pragma once

#include "core/exceptions/result.h"
#include "domain/repositories/space_repository.h"

namespace vintorra {

// One page of a space's members; the limit must lie between 1 and 500.
class GetSpaceMembersUseCase {
public:
    struct Options {
        std::optional<QString> afterUserId;
        std::optional<QStringList> filterUserIds;
        qint64 limit = 100;
        std::optional<QString> searchQuery;
    };

    explicit GetSpaceMembersUseCase(SpaceRepository &repository) : m_repository(repository) {}
    QCoro::Task<Result<QList<SpaceMember>>> execute(QString spaceId, Options options);
    // An overload instead of a default argument: the member initialisers of the nested Options
    // aren't usable until the enclosing class is complete.
    QCoro::Task<Result<QList<SpaceMember>>> execute(QString spaceId) { return execute(std::move(spaceId), Options()); }

private:
    SpaceRepository &m_repository;
};

} // namespace vintorra
