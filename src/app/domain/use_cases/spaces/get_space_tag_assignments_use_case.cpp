/*
 * Reads which tags are assigned in a space, through guardResult, once the space id is known not to
 * be empty. The optional member filter goes to the repository as given, whether absent or empty.
 */
#include "domain/use_cases/spaces/get_space_tag_assignments_use_case.h"

#include "core/exceptions/use_case_guard.h"

namespace vintorra {

QCoro::Task<Result<SpaceTagAssignmentsData>> GetSpaceTagAssignmentsUseCase::execute(QString spaceId, std::optional<QStringList> memberUserIds) {
    if (spaceId.isEmpty()) co_return Result<SpaceTagAssignmentsData>::failure(ValidationException(QStringLiteral("space_id is required")));
    co_return co_await guardResult<SpaceTagAssignmentsData>(QStringLiteral("Unexpected error getting tag assignments: "), [&] { return m_repository.getSpaceTagAssignments(spaceId, memberUserIds); });
}

} // namespace vintorra
