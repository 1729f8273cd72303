#pragma once

#include "families/conversation_records.h"
#include "wire/wire_time.h"

#include <QJsonArray>
#include <QJsonObject>

// The JSON of the conversation family's replies and pushes, with the keys of the service protocol.
// Counters are always the reader's own.
namespace vintorra::devservice::wire {

// A chat, channel or voice channel as "conversation.list", "conversation.create" and
// "conversation.created" carry it.
QJsonObject conversation(const ConversationRecord &conversation, const ReaderState &reader);
// A thread as "thread.create" answers it: keyed "thread_id", with its parent and its space.
QJsonObject thread(const ConversationRecord &thread, const ReaderState &reader);
// One entry of "conversation.direct_list"; `companion` is the other participant.
QJsonObject directChat(const ConversationRecord &chat, const ReaderState &reader, const QJsonObject &companion);
// The other participant of a direct chat, from their "space.members" entry (user id alone when the
// person is not a member any more).
QJsonObject companion(const QString &userId, const QJsonObject &spaceMember);
// One entry of "conversation.members", from the person's "space.members" entry.
QJsonObject conversationMember(const QJsonObject &spaceMember, const QString &role, const QString &spaceId);
// One entry of "thread.list" and the thread summary of "thread.get".
QJsonObject threadSummary(const ConversationRecord &thread, const ReaderState &reader, const QString &parentName);
// What "thread.pin" answers and "thread.pinned" pushes.
QJsonObject pinnedThread(const ConversationRecord &thread, const ReaderState &reader);
// One entry of "deleted_conversations".
QJsonObject deletedConversation(const ConversationRecord &conversation, const QDateTime &deletedAt);
// One entry of "conversation.sync": what changed, with the messages written since.
QJsonObject syncItem(const ConversationRecord &conversation, const QJsonArray &messages);
// The attention counts of "conversation.unread_counts.updated".
QJsonObject unreadCounts(const ConversationRecord &conversation, const ReaderState &reader);

} // namespace vintorra::devservice::wire
