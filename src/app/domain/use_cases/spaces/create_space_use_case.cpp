/*
 * Turns a space name and description into a created space: two local checks first, then the
 * repository call, run through guardResult. A text that fails a check comes back as a failed
 * Result holding a ValidationException, and no repository call is made.
 */
#include "domain/use_cases/spaces/create_space_use_case.h"

#include "core/exceptions/use_case_guard.h"

namespace vintorra {

QCoro::Task<Result<Space>> CreateSpaceUseCase::execute(QString name, QString description) {
    if (name.isEmpty()) co_return Result<Space>::failure(ValidationException(QStringLiteral("Space name is required")));
    if (name.size() > 100)
        co_return Result<Space>::failure(ValidationException(QStringLiteral("Space name must be less than 100 characters")));
    if (description.size() > 500)
        co_return Result<Space>::failure(
            ValidationException(QStringLiteral("Description must be less than 500 characters")));
    // The lambda captures by reference; name and description are by-value parameters, so they live
    // in the coroutine frame until the await ends.
    co_return co_await guardResult<Space>(QStringLiteral("Unexpected error creating space: "),
                                          [&] { return m_repository.createSpace(name, description); });
}

} // namespace vintorra
