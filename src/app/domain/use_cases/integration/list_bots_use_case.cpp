/*
 * Lists a space's bots through guardResult, which gets the error prefix and a lambda reading
 * spaceId from this coroutine's own frame.
 */
#include "domain/use_cases/integration/list_bots_use_case.h"

#include "core/exceptions/use_case_guard.h"

namespace vintorra {

QCoro::Task<Result<QList<BotAccount>>> ListBotsUseCase::execute(QString spaceId) {
    const auto call = [&]() -> QCoro::Task<QList<BotAccount>> { co_return co_await m_repository.listBots(spaceId); };
    co_return co_await guardResult<QList<BotAccount>>(QStringLiteral("Ошибка загрузки ботов: "), call);
}

} // namespace vintorra
