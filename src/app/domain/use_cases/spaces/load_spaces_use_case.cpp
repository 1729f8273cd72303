/*
 * Loads the space list from the repository through guardResult, with no parameters and so no
 * validation step.
 */
#include "domain/use_cases/spaces/load_spaces_use_case.h"

#include "core/exceptions/use_case_guard.h"

namespace vintorra {

QCoro::Task<Result<QList<Space>>> LoadSpacesUseCase::execute() {
    co_return co_await guardResult<QList<Space>>(QStringLiteral("Unexpected error loading spaces: "),
                                                 [this] { return m_repository.loadSpaces(); });
}

} // namespace vintorra
