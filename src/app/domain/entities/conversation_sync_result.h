#pragma once

#include "domain/entities/conversation_sync_item.h"

#include <QJsonObject>
#include <QList>
#include <QStringList>

#include <optional>

namespace vintorra {

// One page of "conversation.sync": what changed in a space since a watermark.
struct ConversationSyncResult {
    QList<ConversationSyncItem> conversations;  // the changed conversations
    QStringList allConversationIds;             // every conversation of the space the user can see
    bool hasMore = false;
    QString syncTimestamp;  // the watermark of the next page; empty when the service gave none
    std::optional<QString> error;

    // Absent keys give the defaults above; entries of "conversations" that are not objects are
    // skipped, every id is taken in its text form; a value of another kind fails (json::JsonTypeError).
    static ConversationSyncResult fromJson(const QJsonObject &payload);
};

} // namespace vintorra
