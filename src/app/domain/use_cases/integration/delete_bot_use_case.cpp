/*
 * Awaits the repository's bot deletion through guardResult; neither id is checked here, so empty
 * ones are passed on.
 */
#include "domain/use_cases/integration/delete_bot_use_case.h"

#include "core/exceptions/use_case_guard.h"

namespace vintorra {

QCoro::Task<Result<void>> DeleteBotUseCase::execute(QString botId, QString spaceId) {
    const auto call = [&]() -> QCoro::Task<> { co_await m_repository.deleteBot(botId, spaceId); };
    co_return co_await guardResult<void>(QStringLiteral("Ошибка удаления бота: "), call);
}

} // namespace vintorra
