/*
 * Checks three ids, then asks the repository to add the bot, with guardResult turning the awaited
 * call into the returned Result.
 */
#include "domain/use_cases/integration/invite_bot_to_conversation_use_case.h"

#include "core/exceptions/use_case_guard.h"

namespace vintorra {

QCoro::Task<Result<void>> InviteBotToConversationUseCase::execute(QString botId, QString conversationId, QString spaceId) {
    // The first empty id ends the call, space before bot before conversation; isEmpty also catches
    // a null QString, but " " passes.
    if (spaceId.isEmpty()) co_return Result<void>::failure(ValidationException(QStringLiteral("space_id не должен быть пустым")));
    if (botId.isEmpty()) co_return Result<void>::failure(ValidationException(QStringLiteral("bot_id не должен быть пустым")));
    if (conversationId.isEmpty())
        co_return Result<void>::failure(ValidationException(QStringLiteral("conversation_id не должен быть пустым")));
    const auto call = [&]() -> QCoro::Task<> { co_await m_repository.inviteBotToConversation(botId, conversationId, spaceId); };
    co_return co_await guardResult<void>(QStringLiteral("Не удалось пригласить бота в канал: "), call);
}

} // namespace vintorra
