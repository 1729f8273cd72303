/*
 * Turns a form's draft into one fit to send and creates the webhook from it. execute first runs
 * prepare, which gives either the normalised draft or the first rule broken; a failure returns at
 * once, so the repository sees only prepared drafts.
 */
#include "domain/use_cases/integration/outgoing/create_outgoing_webhook_use_case.h"

#include "core/exceptions/use_case_guard.h"
#include "domain/use_cases/integration/outgoing/outgoing_webhook_validators.h"

namespace vintorra {

std::variant<OutgoingWebhookDraft, ValidationException> CreateOutgoingWebhookUseCase::prepare(OutgoingWebhookDraft draft) {
    if (auto failure = OutgoingWebhookValidators::validateName(draft.name)) return *failure;
    if (auto failure = OutgoingWebhookValidators::validateDescription(draft.description)) return *failure;
    if (auto failure = OutgoingWebhookValidators::validateUrl(draft.url)) return *failure;
    if (auto failure = OutgoingWebhookValidators::validateEventTypes(draft.eventTypes)) return *failure;
    // One event that takes a trigger is enough: with answers false, true, false the flag ends
    // true.
    bool triggered = false;
    for (const auto type : draft.eventTypes) triggered = triggered || eventtypes::triggerApplies(type);
    if (triggered) {
        if (auto failure = OutgoingWebhookValidators::validateTrigger(draft.trigger, draft.triggerConfig)) return *failure;
    } else {
        // Mode and configuration are reset together, so a leftover keyword list cannot travel with
        // mode `all`.
        draft.trigger = TriggerMode::all;
        draft.triggerConfig = TriggerConfigAll{};
    }
    if (draft.includeContext) {
        if (auto failure = OutgoingWebhookValidators::validateContextSize(draft.contextSize)) return *failure;
    } else {
        // An unused size is overwritten, not checked: 51 without context becomes 0 instead of a
        // failure.
        draft.contextSize = 0;
    }
    // Trimming comes after the checks, so length limits count outer spaces too.
    draft.name = draft.name.trimmed();
    draft.url = draft.url.trimmed();
    if (draft.description) draft.description = draft.description->trimmed();
    return draft;
}

QCoro::Task<Result<OutgoingWebhookCreationResult>> CreateOutgoingWebhookUseCase::execute(OutgoingWebhookDraft draft) {
    auto prepared = prepare(std::move(draft));
    if (const auto *failure = std::get_if<ValidationException>(&prepared))
        co_return Result<OutgoingWebhookCreationResult>::failure(*failure);
    const OutgoingWebhookDraft ready = std::get<OutgoingWebhookDraft>(prepared);
    const auto call = [&]() -> QCoro::Task<OutgoingWebhookCreationResult> {
        co_return co_await m_repository.createOutgoingWebhook(ready);
    };
    co_return co_await guardResult<OutgoingWebhookCreationResult>(QStringLiteral("Ошибка создания webhook: "), call);
}

} // namespace vintorra
