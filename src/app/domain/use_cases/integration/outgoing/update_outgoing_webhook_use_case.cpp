/*
 * Checks and trims a partial change to an outgoing webhook, then sends it. prepare looks at the
 * values that are present and leaves absent ones absent; execute returns its first failure without
 * calling the repository, or sends the prepared changes.
 */
#include "domain/use_cases/integration/outgoing/update_outgoing_webhook_use_case.h"

#include "core/exceptions/use_case_guard.h"
#include "domain/use_cases/integration/outgoing/outgoing_webhook_validators.h"

namespace vintorra {

std::variant<OutgoingWebhookChanges, ValidationException> UpdateOutgoingWebhookUseCase::prepare(OutgoingWebhookChanges changes) {
    // validateName refuses an absent name, so it is called only when a name is given.
    if (changes.name)
        if (auto failure = OutgoingWebhookValidators::validateName(changes.name)) return *failure;
    if (auto failure = OutgoingWebhookValidators::validateDescription(changes.description)) return *failure;
    if (changes.url)
        if (auto failure = OutgoingWebhookValidators::validateUrl(changes.url)) return *failure;
    if (changes.eventTypes)
        if (auto failure = OutgoingWebhookValidators::validateEventTypes(*changes.eventTypes)) return *failure;
    // A mode given without a configuration is checked as if the configuration were `all`; keywords
    // mode alone is therefore refused.
    if (changes.trigger)
        if (auto failure = OutgoingWebhookValidators::validateTrigger(*changes.trigger, changes.triggerConfig)) return *failure;
    // An absent flag is not equal to false, so it takes the other branch: a given size must then
    // be 1 to 50. An explicit false sends 0 whatever size was given.
    if (changes.includeContext == false) {
        changes.contextSize = 0;
    } else if (changes.contextSize) {
        if (auto failure = OutgoingWebhookValidators::validateContextSize(*changes.contextSize)) return *failure;
    }
    if (changes.name) changes.name = changes.name->trimmed();
    if (changes.description) changes.description = changes.description->trimmed();
    if (changes.url) changes.url = changes.url->trimmed();
    return changes;
}

QCoro::Task<Result<OutgoingWebhook>> UpdateOutgoingWebhookUseCase::execute(OutgoingWebhookChanges changes) {
    auto prepared = prepare(std::move(changes));
    if (const auto *failure = std::get_if<ValidationException>(&prepared)) co_return Result<OutgoingWebhook>::failure(*failure);
    const OutgoingWebhookChanges ready = std::get<OutgoingWebhookChanges>(prepared);
    const auto call = [&]() -> QCoro::Task<OutgoingWebhook> { co_return co_await m_repository.updateOutgoingWebhook(ready); };
    co_return co_await guardResult<OutgoingWebhook>(QStringLiteral("Ошибка обновления webhook: "), call);
}

} // namespace vintorra
