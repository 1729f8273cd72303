/*
 * Runs a message's facts through ordered checks; the first that applies settles the result.
 */
#include "presentation/utils/notification_hold_back.h"

namespace vintorra::notificationrules {

std::optional<HoldBack> holdBack(const MessageFacts &facts) {
    if (facts.openInActiveWindow) return HoldBack::openView;
    if (facts.quietHours && !facts.breaksQuietHours) return HoldBack::quietHours;
    if (facts.muted) {
        if (facts.mention && !facts.mentionsSuppressedByMute) return std::nullopt;
        return HoldBack::mute;
    }
    // An empty globalLevel equals neither value, so before the settings load the level holds
    // nothing back.
    if (facts.globalLevel == NotificationLevel::nothing) return HoldBack::level;
    if (facts.globalLevel == NotificationLevel::mentionsOnly && !facts.mention) return HoldBack::level;
    return std::nullopt;
}

} // namespace vintorra::notificationrules
