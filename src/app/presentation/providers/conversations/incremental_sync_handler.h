#pragma once

#include "domain/entities/conversation.h"
#include "domain/entities/conversation_sync_item.h"
#include "domain/entities/direct_chat.h"
#include "presentation/providers/conversations/record_list.h"

#include <QSet>

#include <functional>
#include <optional>

namespace vintorra {

// What one catch-up page did to the lists.
struct IncrementalSyncResult {
    bool changed = false;               // listeners must be told
    bool hasNewConversations = false;   // an item names a conversation in no list that is no known thread
    bool selectionRemoved = false;      // the selected conversation is gone
};

// Merges one page of the incremental catch-up into the lists: new names, new last indices and unread
// counts, and removal of what the service no longer lists. Keeps nothing of its own.
class IncrementalSyncHandler {
public:
    IncrementalSyncHandler() = delete;

    // An empty id set never empties the lists (a reply without ids is not taken to mean "nothing");
    // voice channels are renamed but never removed here, nor is a pending direct chat (or the
    // selection on it), which the service cannot list yet.
    static IncrementalSyncResult apply(RecordList<Conversation> &conversations, RecordList<DirectChat> &directChats,
                                       const QList<ConversationSyncItem> &changed, const QSet<QString> &allConversationIds,
                                       const std::function<bool(const QString &)> &isKnownThread,
                                       const std::optional<QString> &selectedId, RecordList<Conversation> &voiceChannels);
};

} // namespace vintorra
