/*
 * Requests a new token for a bot through guardResult and returns the regeneration result; the bot
 * id and space id go on as given.
 */
#include "domain/use_cases/integration/regenerate_bot_token_use_case.h"

#include "core/exceptions/use_case_guard.h"

namespace vintorra {

QCoro::Task<Result<BotTokenRegenerationResult>> RegenerateBotTokenUseCase::execute(QString botId, QString spaceId) {
    const auto call = [&]() -> QCoro::Task<BotTokenRegenerationResult> { co_return co_await m_repository.regenerateToken(botId, spaceId); };
    co_return co_await guardResult<BotTokenRegenerationResult>(QStringLiteral("Ошибка регенерации токена: "), call);
}

} // namespace vintorra
