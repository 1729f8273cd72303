#pragma once

#include "core/exceptions/api_exception.h"
#include "domain/entities/integration/outgoing_webhook.h"

#include <optional>

namespace vintorra {

// The rules an outgoing webhook's fields pass before any request; each gives the failure, or none.
class OutgoingWebhookValidators {
public:
    OutgoingWebhookValidators() = delete;

    static std::optional<ValidationException> validateName(const std::optional<QString> &name);
    static std::optional<ValidationException> validateDescription(const std::optional<QString> &description);
    static std::optional<ValidationException> validateUrl(const std::optional<QString> &url);
    static std::optional<ValidationException> validateEventTypes(const QList<OutgoingWebhookEventType> &eventTypes);
    // The configuration's form must belong to the mode; then the mode's own rules. An absent
    // configuration belongs to `all`.
    static std::optional<ValidationException> validateTrigger(TriggerMode mode, const std::optional<TriggerConfig> &config);
    static std::optional<ValidationException> validateContextSize(qint64 size);
};

} // namespace vintorra
