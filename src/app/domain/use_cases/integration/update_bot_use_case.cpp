/*
 * Brings a bot's changes into a consistent form and sends them. prepare checks the texts, settles
 * the delivery settings by mode and trims; execute stops at its first failure, or passes the
 * prepared changes to the repository.
 */
#include "domain/use_cases/integration/update_bot_use_case.h"

#include "core/exceptions/use_case_guard.h"
#include "domain/use_cases/integration/bot_use_case_validators.h"

namespace vintorra {

std::variant<BotChanges, ValidationException> UpdateBotUseCase::prepare(BotChanges changes) {
    if (auto failure = BotUseCaseValidators::validateName(changes.name)) return *failure;
    if (auto failure = BotUseCaseValidators::validateTexts(changes.displayName, changes.description)) return *failure;
    if (auto failure = BotUseCaseValidators::validateAvatarUrl(changes.avatarUrl)) return *failure;
    // Trimmed before the branches, so the address checks below see the value that would be sent.
    if (changes.webhookUrl) changes.webhookUrl = changes.webhookUrl->trimmed();
    // Without a mode, event types and channels keep their state: absent stays absent, given goes
    // as given.
    if (!changes.eventDeliveryMode) {
        if (changes.webhookUrl)
            if (auto failure = BotUseCaseValidators::validateWebhookUrl(changes.webhookUrl)) return *failure;
    } else if (*changes.eventDeliveryMode == BotEventDeliveryMode::none) {
        // The lists become present but empty, which differs from absent; the address becomes
        // absent. No delivery check is needed after that.
        changes.eventTypes = QList<OutgoingWebhookEventType>();
        changes.channelIds = QStringList();
        changes.webhookUrl.reset();
    } else {
        // A named mode fills in missing lists, and this must precede validateDelivery, which
        // dereferences eventTypes.
        if (!changes.eventTypes) changes.eventTypes = QList<OutgoingWebhookEventType>();
        if (!changes.channelIds) changes.channelIds = QStringList();
        // An address is kept for webhook mode alone, and dropped before the check.
        if (*changes.eventDeliveryMode != BotEventDeliveryMode::webhook) changes.webhookUrl.reset();
        if (auto failure =
                BotUseCaseValidators::validateDelivery(*changes.eventTypes, *changes.eventDeliveryMode, changes.webhookUrl))
            return *failure;
    }
    changes.name = changes.name.trimmed();
    changes.displayName = changes.displayName.trimmed();
    changes.description = changes.description.trimmed();
    changes.avatarUrl = changes.avatarUrl.trimmed();
    return changes;
}

QCoro::Task<Result<BotAccount>> UpdateBotUseCase::execute(BotChanges changes) {
    auto prepared = prepare(std::move(changes));
    if (const auto *failure = std::get_if<ValidationException>(&prepared)) co_return Result<BotAccount>::failure(*failure);
    const BotChanges ready = std::get<BotChanges>(prepared);
    const auto call = [&]() -> QCoro::Task<BotAccount> { co_return co_await m_repository.updateBot(ready); };
    co_return co_await guardResult<BotAccount>(QStringLiteral("Ошибка обновления бота: "), call);
}

} // namespace vintorra
