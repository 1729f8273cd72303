/*
 * Passes the focus flag to the repository as given; nothing here remembers the last value, so
 * repeated calls are repeated requests.
 */
#include "domain/use_cases/presence/set_focus_state_use_case.h"

#include "core/exceptions/use_case_guard.h"

namespace vintorra {

QCoro::Task<Result<void>> SetFocusStateUseCase::execute(bool focused) {
    co_return co_await guardResult<void>(QStringLiteral("Unexpected error setting focus state: "),
                                         [&]() -> QCoro::Task<> { co_await m_repository.setFocusState(focused); });
}

} // namespace vintorra
