/*
 * Folds one page of sync items into the caller's lists, then drops what the full id set no longer
 * names. Each item is matched against conversations, then direct chats, then voice channels, and
 * an id found in none of them is checked against the known threads. The lists are changed in
 * place, and the result flags tell the caller what to do next. Removal runs after the merge, so an
 * item just merged can still be removed.
 */
#include "presentation/providers/conversations/incremental_sync_handler.h"

#include <QDebug>

#include <algorithm>

namespace vintorra {

IncrementalSyncResult IncrementalSyncHandler::apply(RecordList<Conversation> &conversations,
                                                    RecordList<DirectChat> &directChats,
                                                    const QList<ConversationSyncItem> &changed,
                                                    const QSet<QString> &allConversationIds,
                                                    const std::function<bool(const QString &)> &isKnownThread,
                                                    const std::optional<QString> &selectedId,
                                                    RecordList<Conversation> &voiceChannels) {
    IncrementalSyncResult result;
    for (const ConversationSyncItem &item : changed) {
        // A missing or empty name both become nullopt, so an empty name never overwrites the one
        // shown.
        const std::optional<QString> newName =
            item.metadata && item.metadata->name && !item.metadata->name->isEmpty() ? item.metadata->name : std::nullopt;
        if (const qsizetype row = conversations.indexOf(item.conversationId); row >= 0) {
            Conversation entry = conversations.at(row);
            if (newName) entry.name = *newName;
            if (!item.messages.isEmpty()) {
                // Starts from the stored index, so a page of older messages cannot move it back.
                // With last 10, read 7 and messages 9, 12 and a deleted 13, newest becomes 12 and
                // unread 12 - 7 = 5.
                qint64 newest = entry.lastMessageIndex;
                for (const SyncedMessage &message : item.messages)
                    if (!message.isDeleted) newest = std::max(newest, message.msgIndex);
                if (newest > entry.lastMessageIndex) {
                    entry.lastMessageIndex = newest;
                    const qint64 unread = newest - entry.lastReadIndex;
                    // When the read mark is at or past the newest message, the stored count is
                    // left as it is.
                    if (unread >= 1) entry.unreadCount = unread;
                }
            }
            conversations.replace(row, entry);
            result.changed = true;
        } else if (directChats.contains(item.conversationId)) {
            result.changed = true;
        } else if (const qsizetype voice = voiceChannels.indexOf(item.conversationId); voice >= 0) {
            if (newName) {
                voiceChannels.replace(voice, voiceChannels.at(voice).copyWith({.name = *newName}));
                result.changed = true;
            }
        } else if (!isKnownThread(item.conversationId)) {
            // Only a flag is raised: a sync item is not turned into a list entry here.
            result.hasNewConversations = true;
        }
    }

    const qsizetype local = conversations.size() + directChats.size();
    if (allConversationIds.isEmpty()) {
        if (local > 0)
            qDebug().noquote() << QStringLiteral("ConversationsProvider: WARNING — allConversationIds is empty but we have %1 "
                                                 "local conversations. Skipping removal to prevent data loss.")
                                      .arg(local);
        return result;
    }
    // A pending direct chat exists only here until its first message creates it on the service, so
    // the service never lists it: it and a selection on it stay.
    const qsizetype removed =
        conversations.removeIf([&](const Conversation &c) { return !allConversationIds.contains(c.id); }) +
        directChats.removeIf([&](const DirectChat &c) { return !c.isPending() && !allConversationIds.contains(c.id); });
    if (removed > 0) {
        result.changed = true;
        // Evaluated only when an entry was removed; without a selection it is false.
        result.selectionRemoved = selectedId && !selectedId->startsWith(DirectChat::kPendingPrefix) &&
                                  !allConversationIds.contains(*selectedId);
    }
    return result;
}

} // namespace vintorra
