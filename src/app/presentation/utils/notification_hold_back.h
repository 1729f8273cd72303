#pragma once

#include "domain/entities/notification_level.h"

#include <optional>

namespace vintorra::notificationrules {

// What decides whether a pushed message becomes a desktop notification.
struct MessageFacts {
    bool quietHours = false;          // do-not-disturb is on
    bool breaksQuietHours = false;    // the user lets notifications through quiet hours
    bool muted = false;               // the conversation or its space is muted now
    bool mentionsSuppressedByMute = false;
    bool openInActiveWindow = false;  // the user is looking at the conversation or thread
    std::optional<NotificationLevel> globalLevel;  // none until the settings have loaded
    bool mention = false;
};

// Why a message is held back, in the order the rules are asked; none: it is shown.
enum class HoldBack { openView, quietHours, mute, level };

// An open view holds back first (the user sees the message already); quiet hours hold back all but
// what the user lets through them; a mute holds back all but mentions it does not suppress, and for
// a muted conversation the mute alone decides; otherwise the global level decides.
std::optional<HoldBack> holdBack(const MessageFacts &facts);

} // namespace vintorra::notificationrules
