/*
 * Maps the notification enums to their wire names and back, and to the prefixed text used in
 * toString output. Each reader falls back to one value for unknown input, and the matching writer
 * returns that value's name after its other cases, so the known names survive a round trip.
 */
#include "domain/entities/notification_level.h"

namespace vintorra::notificationwire {

QString levelName(NotificationLevel level) {
    switch (level) {
    case NotificationLevel::mentionsOnly: return QStringLiteral("MENTIONS_ONLY");
    case NotificationLevel::nothing: return QStringLiteral("NOTHING");
    case NotificationLevel::allMessages: break;
    }
    // Also the result for a value outside the enum, matching the fallback in levelFromWire.
    return QStringLiteral("ALL_MESSAGES");
}

NotificationLevel levelFromWire(const QString &wire) {
    // Matching is exact and case-sensitive: "nothing" in lower case gives allMessages.
    if (wire == QLatin1StringView("MENTIONS_ONLY")) return NotificationLevel::mentionsOnly;
    if (wire == QLatin1StringView("NOTHING")) return NotificationLevel::nothing;
    return NotificationLevel::allMessages;
}

// For display only: levelFromWire doesn't know these texts and would read
// "NotificationLevel.nothing" as allMessages.
QString levelText(NotificationLevel level) {
    switch (level) {
    case NotificationLevel::mentionsOnly: return QStringLiteral("NotificationLevel.mentionsOnly");
    case NotificationLevel::nothing: return QStringLiteral("NotificationLevel.nothing");
    case NotificationLevel::allMessages: break;
    }
    return QStringLiteral("NotificationLevel.allMessages");
}

QString scopeName(MuteScope scope) {
    return scope == MuteScope::space ? QStringLiteral("SPACE") : QStringLiteral("CONVERSATION");
}

MuteScope scopeFromWire(const QString &wire) {
    return wire == QLatin1StringView("SPACE") ? MuteScope::space : MuteScope::conversation;
}

QString scopeText(MuteScope scope) {
    return scope == MuteScope::space ? QStringLiteral("MuteScope.space") : QStringLiteral("MuteScope.conversation");
}

QString ringPolicyName(CallRingPolicy policy) {
    switch (policy) {
    case CallRingPolicy::whenNotDnd: return QStringLiteral("WHEN_NOT_DND");
    case CallRingPolicy::never: return QStringLiteral("NEVER");
    case CallRingPolicy::always: break;
    }
    return QStringLiteral("ALWAYS");
}

// A new policy needs a line here as well as in ringPolicyName, or its wire name would read back as
// always.
CallRingPolicy ringPolicyFromWire(const QString &wire) {
    if (wire == QLatin1StringView("WHEN_NOT_DND")) return CallRingPolicy::whenNotDnd;
    if (wire == QLatin1StringView("NEVER")) return CallRingPolicy::never;
    return CallRingPolicy::always;
}

QString boolText(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

} // namespace vintorra::notificationwire
