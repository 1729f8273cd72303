#pragma once

#include "domain/entities/conversation_member.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace vintorra {

// The metadata a sync item may carry; the conversation list uses the name.
struct ConversationSyncMetadata {
    std::optional<QString> name;
    std::optional<QString> avatarUrl;
    std::optional<QString> description;

    static ConversationSyncMetadata fromJson(const QJsonObject &json);
    bool operator==(const ConversationSyncMetadata &other) const = default;
};

// A message a sync item brings, as far as the conversation lists read it (its index and whether it
// was deleted); the message lists read the whole object.
struct SyncedMessage {
    QString id;
    qint64 msgIndex = 0;  // 0..999999999
    bool isDeleted = false;
    QJsonObject json;

    // "message_id", "msg_index", "is_deleted"; a value of the wrong kind fails (json::JsonTypeError).
    static SyncedMessage fromJson(const QJsonObject &json);
    bool operator==(const SyncedMessage &other) const = default;
};

// One changed conversation of an incremental sync reply.
struct ConversationSyncItem {
    QString conversationId;
    std::optional<ConversationSyncMetadata> metadata;
    std::optional<QList<ConversationMember>> members;
    QList<SyncedMessage> messages;

    // Entries of "members" and "messages" that are not objects are skipped; "metadata" that is not
    // an object, or a list that is not a list, fails (json::JsonTypeError).
    static ConversationSyncItem fromJson(const QJsonObject &json);

    QString toString() const { return QStringLiteral("ConversationSyncItem(id: %1)").arg(conversationId); }
    bool operator==(const ConversationSyncItem &other) const = default;
};

} // namespace vintorra
