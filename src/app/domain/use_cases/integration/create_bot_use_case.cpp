/*
 * Turns a bot draft into the form that is sent, then asks the repository to create the bot.
 * Preparation is separate and static, so it can run without a repository; execute returns its
 * failure at once or awaits creation under guardResult.
 */
#include "domain/use_cases/integration/create_bot_use_case.h"

#include "core/exceptions/use_case_guard.h"
#include "domain/use_cases/integration/bot_use_case_validators.h"

namespace vintorra {

namespace {
// Keeps absent apart from blank: no value stays none, while "  " becomes an empty text.
std::optional<QString> trimmedWhenGiven(const std::optional<QString> &text) {
    return text ? std::optional<QString>(text->trimmed()) : std::nullopt;
}
} // namespace

std::variant<BotDraft, ValidationException> CreateBotUseCase::prepare(BotDraft draft) {
    if (auto failure = BotUseCaseValidators::validateName(draft.name)) return *failure;
    if (auto failure = BotUseCaseValidators::validateTexts(draft.displayName, draft.description)) return *failure;
    if (auto failure = BotUseCaseValidators::validateAvatarUrl(draft.avatarUrl)) return *failure;
    const bool none = draft.eventDeliveryMode == BotEventDeliveryMode::none;
    if (none) {
        draft.eventTypes.clear();
        draft.channelIds.clear();
    }
    // An address left over from another mode is dropped, so it can't reach the service. This comes
    // before the delivery check, which then judges the values as they will be sent.
    draft.webhookUrl = draft.eventDeliveryMode == BotEventDeliveryMode::webhook ? trimmedWhenGiven(draft.webhookUrl)
                                                                                : std::nullopt;
    if (auto failure = BotUseCaseValidators::validateDelivery(draft.eventTypes, draft.eventDeliveryMode, draft.webhookUrl))
        return *failure;
    // validateName judged a trimmed copy, so the same trim is needed here to send what was
    // checked.
    draft.name = draft.name.trimmed();
    draft.displayName = trimmedWhenGiven(draft.displayName);
    draft.description = trimmedWhenGiven(draft.description);
    draft.avatarUrl = trimmedWhenGiven(draft.avatarUrl);
    return draft;
}

QCoro::Task<Result<BotCreationResult>> CreateBotUseCase::execute(BotDraft draft) {
    auto prepared = prepare(std::move(draft));
    if (const auto *failure = std::get_if<ValidationException>(&prepared)) co_return Result<BotCreationResult>::failure(*failure);
    const BotDraft ready = std::get<BotDraft>(prepared);
    const auto call = [&]() -> QCoro::Task<BotCreationResult> { co_return co_await m_repository.createBot(ready); };
    co_return co_await guardResult<BotCreationResult>(QStringLiteral("Ошибка создания бота: "), call);
}

} // namespace vintorra
