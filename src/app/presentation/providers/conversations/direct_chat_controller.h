#pragma once

#include "domain/entities/conversation.h"
#include "domain/entities/direct_chat.h"
#include "presentation/providers/conversations/record_list.h"

#include <QDateTime>
#include <QSet>

#include <optional>

namespace vintorra {

// The conversation to select when a member's direct chat is opened, and the id to remember for the
// space (none for a chat that exists only here so far).
struct DirectChatOpenResult {
    Conversation conversation;
    std::optional<QString> persistId;
};

// The rules of the direct-chat list, including the pending chats that exist only in the client
// until their first message; keeps nothing of its own.
class DirectChatController {
public:
    DirectChatController() = delete;

    // The loaded chats, then every pending chat of `old` whose peer the load did not bring, and every
    // chat of `old` in `createdHere` (created here after the load's list was read) that it lacks.
    static QList<DirectChat> mergeLoadedDirectChats(const QList<DirectChat> &old, const QList<DirectChat> &loaded,
                                                    const QSet<QString> &createdHere = {});
    // The chat with the member in that space (possibly pending), else a real chat with them in any
    // space; a pending chat is appended when there is neither (and none is pending for them yet).
    static DirectChatOpenResult openFromMember(RecordList<DirectChat> &chats, const QString &avatarUrl,
                                               const QString &userId, const QString &displayName,
                                               const QString &spaceId, const QDateTime &now);
    static qsizetype findExistingIndex(const RecordList<DirectChat> &chats, const QString &userId, const QString &spaceId);
    static DirectChat pendingDirectChat(const QString &userId, const QString &displayName, const QString &avatarUrl,
                                        const QString &spaceId);
    static Conversation pendingConversation(const QString &userId, const QString &displayName, const QString &spaceId,
                                            const QDateTime &now);
    // The first real (not pending) chat with that peer in that space, or -1.
    static qsizetype findRealByPeer(const RecordList<DirectChat> &chats, const QString &peerUserId, const QString &spaceId);
    // The created chat replaces the pending one (keeping its avatar); answers the conversation to
    // select: the created one when the pending chat with that peer was selected, else `selected`.
    static std::optional<Conversation> applyCreatedConversation(const Conversation &created, RecordList<DirectChat> &chats,
                                                                QString peerName, QString peerUserId,
                                                                const std::optional<Conversation> &selected,
                                                                const QString &spaceId);
};

} // namespace vintorra
