#pragma once

#include "core/utils/patch.h"
#include "domain/entities/conversation.h"
#include "domain/entities/direct_chat_companion.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace vintorra {

// A one-to-one chat of a space. A chat the service does not know yet (opened from a member, before
// its first message) has the id "pending:<peer user id>" and lives only in the client.
struct DirectChat {
    static inline const QString kPendingPrefix = QStringLiteral("pending:");

    QString id;
    QString spaceId;
    DirectChatCompanion companion;  // read from an empty object when "companion" is absent
    qint64 unreadCount = 0;         // 0..9999
    qint64 replyCount = 0;          // 0..9999
    qint64 reactionCount = 0;       // 0..9999
    qint64 attentionCursorMsgIndex = 0;
    std::optional<QJsonObject> lastMessage;  // kept as the service sent it

    static DirectChat fromJson(const QJsonObject &json);

    // Fields left out keep their value; `id` and `spaceId` never change.
    struct Changes {
        std::optional<DirectChatCompanion> companion;
        std::optional<qint64> unreadCount;
        std::optional<qint64> replyCount;
        std::optional<qint64> reactionCount;
        std::optional<qint64> attentionCursorMsgIndex;
        Patch<QJsonObject> lastMessage;
    };
    DirectChat copyWith(const Changes &changes) const;

    // The chat as a conversation: named after the companion, type chat, private, direct; `now` is its
    // creation time (the chat record has none).
    Conversation toConversation(const QDateTime &now = QDateTime::currentDateTime()) const;

    bool isPending() const { return id.startsWith(kPendingPrefix); }
    const QString &peerId() const { return companion.id; }

    bool operator==(const DirectChat &other) const = default;
};

} // namespace vintorra
