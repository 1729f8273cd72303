#pragma once

#include "domain/entities/direct_chat_companion.h"
#include "domain/entities/user_presence.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace vintorra {

// What the messages panel's header and composer show for a direct chat, from its companion (none
// when the chat is not in the direct-chat list) and the companion's presence (none until known).
struct DirectChatHeader {
    QString title;
    QString companionId;
    QString avatarUrl;      // empty for a deleted account: a placeholder shows instead
    bool deleted = false;   // the companion deleted the account: banner, no presence, no composer
    bool online = false;
    QString presenceText;   // the last-seen line; empty when nothing is known to show

    static DirectChatHeader from(const std::optional<DirectChatCompanion> &companion, const QString &conversationName,
                                 const std::optional<UserPresence> &presence, const QDateTime &now);

    bool operator==(const DirectChatHeader &other) const = default;
};

} // namespace vintorra
