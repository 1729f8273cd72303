#pragma once

#include <QString>

namespace vintorra {

// A failure of an integration operation (often the service's English text) as the user message the
// bot and webhook screens show. The first known fragment found, ignoring case and surrounding
// blanks, decides; anything else is shown as it came.
class IntegrationErrorMapper {
public:
    IntegrationErrorMapper() = delete;

    static QString map(const QString &error);
    // The holder's error when there is one, else the action's own fallback, mapped.
    static QString mapOrFallback(const QString &error, const QString &fallback);
};

} // namespace vintorra
