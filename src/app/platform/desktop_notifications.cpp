/*
 * Picks the notification payload out of a program's start arguments; an empty payload does not end
 * the search, so a later non-empty one still counts.
 */
#include "platform/desktop_notifications.h"

namespace vintorra {

std::optional<QString> notificationPayloadArgument(const QStringList &arguments) {
    static const QString prefix = QStringLiteral("--notification-payload=");
    for (const QString &argument : arguments) {
        if (!argument.startsWith(prefix)) continue;
        const QString payload = argument.mid(prefix.size());
        if (!payload.isEmpty()) return payload;
    }
    return std::nullopt;
}

} // namespace vintorra
