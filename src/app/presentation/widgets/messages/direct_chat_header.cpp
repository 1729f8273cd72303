/*
 * Fills the header in steps, returning as soon as a case has nothing more to show: an unlisted
 * chat first, then a deleted account.
 */
#include "presentation/widgets/messages/direct_chat_header.h"

namespace vintorra {

DirectChatHeader DirectChatHeader::from(const std::optional<DirectChatCompanion> &companion,
                                        const QString &conversationName, const std::optional<UserPresence> &presence,
                                        const QDateTime &now) {
    DirectChatHeader header;
    header.title = conversationName;
    // A chat missing from the list shows its own name and nothing about a person.
    if (!companion) return header;
    header.companionId = companion->id;
    // The id is already set here, while avatar, online flag and presence text keep their defaults,
    // even when a presence was passed in.
    if (companion->isDeleted) {
        header.deleted = true;
        header.title = QStringLiteral("Удалённый аккаунт");
        return header;
    }
    header.avatarUrl = companion->avatarUrl.value_or(QString());
    if (presence) {
        header.online = presence->online;
        header.presenceText = presence->lastSeenText(now);
    }
    return header;
}

} // namespace vintorra
