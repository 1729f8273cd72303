#pragma once

#include <QString>

namespace vintorra {

// How much of a conversation reaches the user. The wire names are the service's; a missing, null or
// unknown wire value reads as allMessages.
enum class NotificationLevel { allMessages, mentionsOnly, nothing };
// What a mute covers: a whole space or one conversation. Everything but "SPACE" reads as conversation.
enum class MuteScope { space, conversation };
// When calls ring. Unknown reads as always.
enum class CallRingPolicy { always, whenNotDnd, never };

namespace notificationwire {
QString levelName(NotificationLevel level);                 // "ALL_MESSAGES", …
NotificationLevel levelFromWire(const QString &wire);
QString levelText(NotificationLevel level);                 // "NotificationLevel.allMessages"
QString scopeName(MuteScope scope);                         // "SPACE", "CONVERSATION"
MuteScope scopeFromWire(const QString &wire);
QString scopeText(MuteScope scope);                         // "MuteScope.space"
QString ringPolicyName(CallRingPolicy policy);              // "ALWAYS", …
CallRingPolicy ringPolicyFromWire(const QString &wire);
QString boolText(bool value);
} // namespace notificationwire

} // namespace vintorra
