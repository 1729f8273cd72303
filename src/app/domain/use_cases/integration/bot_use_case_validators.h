#pragma once

#include "core/exceptions/api_exception.h"
#include "domain/entities/integration/bot_account.h"

#include <optional>

namespace vintorra {

// The rules a bot's fields pass before any request; each gives the failure, or none.
class BotUseCaseValidators {
public:
    BotUseCaseValidators() = delete;

    // The handle: trimmed, 1 … 32 lower-case Latin letters, digits and inner hyphens.
    static std::optional<ValidationException> validateName(const QString &name);
    // Absent or blank passes; else an http or https address with a host.
    static std::optional<ValidationException> validateAvatarUrl(const std::optional<QString> &url);
    // An https address with a host and no fragment.
    static std::optional<ValidationException> validateWebhookUrl(const std::optional<QString> &url);
    // Mode `none` passes; else at least one event, and for `webhook` a valid address.
    static std::optional<ValidationException> validateDelivery(const QList<OutgoingWebhookEventType> &eventTypes,
                                                               BotEventDeliveryMode mode,
                                                               const std::optional<QString> &webhookUrl);
    // The display name and description limits (counted untrimmed).
    static std::optional<ValidationException> validateTexts(const std::optional<QString> &displayName,
                                                            const std::optional<QString> &description);
};

} // namespace vintorra
