#pragma once

#include "domain/entities/conversation_sync_item.h"

#include <QJsonObject>
#include <QList>
#include <QStringList>

namespace vintorra {

// One page of "conversation.sync": what changed in a space since a watermark.
struct ConversationSyncResult {
    QList<ConversationSyncItem> conversations;  // the changed conversations
    QStringList allConversationIds;             // every conversation of the space that still exists
    bool hasMore = false;
    QString syncTimestamp;  // the service's time of this page; empty when it gave none

    // Absent keys give the defaults above; a value of another kind fails (json::JsonTypeError).
    static ConversationSyncResult fromJson(const QJsonObject &payload);
};

} // namespace vintorra
