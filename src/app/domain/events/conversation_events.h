/*
 * Event records for conversations, direct chats, threads, read state and uploads. Load events
 * carry whole lists for one space, the sync events serve the catch-up after an outage, and the
 * smaller ones carry ids for a listener to look up in its own state. Data is moved into const
 * public members at construction and is read-only from then on. toString() leaves some fields out,
 * so it is no substitute for reading the members.
 */
#pragma once

#include "core/events/app_event.h"
#include "domain/entities/conversation.h"
#include "domain/entities/conversation_sync_item.h"
#include "domain/entities/direct_chat.h"
#include "domain/entities/thread_info.h"

#include <QDateTime>
#include <QHash>

#include <optional>

namespace vintorra {

class ConversationsLoadedEvent : public AppEvent {
    VINTORRA_APP_EVENT(ConversationsLoadedEvent)
public:
    ConversationsLoadedEvent(QString spaceId, QList<Conversation> conversations)
        : spaceId(std::move(spaceId)), conversations(std::move(conversations)) {}
    const QString spaceId;
    const QList<Conversation> conversations;

    QString toString() const override {
        return describe({{"spaceId", spaceId}, {"conversations", eventtext::of(conversations)}});
    }
};

class DirectChatsLoadedEvent : public AppEvent {
    VINTORRA_APP_EVENT(DirectChatsLoadedEvent)
public:
    DirectChatsLoadedEvent(QString spaceId, QList<DirectChat> chats) : spaceId(std::move(spaceId)), chats(std::move(chats)) {}
    const QString spaceId;
    const QList<DirectChat> chats;

    QString toString() const override { return describe({{"spaceId", spaceId}, {"chats", eventtext::of(chats)}}); }
};

// Reading is tracked as one index, not per message: index 7 covers the earlier messages as well.
class MessageReadEvent : public AppEvent {
    VINTORRA_APP_EVENT(MessageReadEvent)
public:
    MessageReadEvent(QString conversationId, qint64 index) : conversationId(std::move(conversationId)), index(index) {}
    const QString conversationId;
    const qint64 index;  // the message index read up to

    QString toString() const override {
        return describe({{"conversationId", conversationId}, {"index", eventtext::of(index)}});
    }
};

// Open message lists re-sync their conversation (published without a conversation by the catch-up).
// `resyncSince` holds, per space, the watermark from before the catch-up that published the event:
// messages are asked for since then, since the catch-up has already moved the watermark past the
// outage. A space without an entry had no watermark: its lists reload.
class SyncMessagesEvent : public AppEvent {
    VINTORRA_APP_EVENT(SyncMessagesEvent)
public:
    // Called with no arguments it names no conversation and holds no watermarks, so by the rule
    // above the lists of every space reload. With an entry of 12:00 for one space and none for
    // another, the first asks for messages since 12:00 and the second reloads.
    explicit SyncMessagesEvent(std::optional<QString> conversationId = std::nullopt,
                               QHash<QString, QDateTime> resyncSince = {})
        : conversationId(std::move(conversationId)), resyncSince(std::move(resyncSince)) {}
    const std::optional<QString> conversationId;
    const QHash<QString, QDateTime> resyncSince;

    // The watermarks are not in the text, so it does not show whether lists will reload or only
    // catch up.
    QString toString() const override { return describe({{"conversationId", eventtext::of(conversationId)}}); }
};

class MentionReadEvent : public AppEvent {
    VINTORRA_APP_EVENT(MentionReadEvent)
public:
    MentionReadEvent(QString messageId, QString conversationId)
        : messageId(std::move(messageId)), conversationId(std::move(conversationId)) {}
    const QString messageId;
    const QString conversationId;

    QString toString() const override {
        return describe({{"messageId", messageId}, {"conversationId", conversationId}});
    }
};

class ConversationUpdatedEvent : public AppEvent {
    VINTORRA_APP_EVENT(ConversationUpdatedEvent)
public:
    // The full record travels with the event, so a listener need not fetch it; only its id goes
    // into the text.
    explicit ConversationUpdatedEvent(Conversation conversation) : conversation(std::move(conversation)) {}
    const Conversation conversation;

    QString toString() const override { return describe({{"id", conversation.id}}); }
};

class ConversationDeletedEvent : public AppEvent {
    VINTORRA_APP_EVENT(ConversationDeletedEvent)
public:
    // spaceId lets a listener find the right list without first looking up the deleted
    // conversation.
    ConversationDeletedEvent(QString id, QString spaceId) : id(std::move(id)), spaceId(std::move(spaceId)) {}
    const QString id;
    const QString spaceId;

    QString toString() const override { return describe({{"id", id}, {"spaceId", spaceId}}); }
};

class FileUploadConfirmedEvent : public AppEvent {
    VINTORRA_APP_EVENT(FileUploadConfirmedEvent)
public:
    explicit FileUploadConfirmedEvent(QString fileId) : fileId(std::move(fileId)) {}
    const QString fileId;

    QString toString() const override { return describe({{"fileId", fileId}}); }
};

class FileUploadFailedEvent : public AppEvent {
    VINTORRA_APP_EVENT(FileUploadFailedEvent)
public:
    FileUploadFailedEvent(QString fileId, QString error) : fileId(std::move(fileId)), error(std::move(error)) {}
    const QString fileId;
    const QString error;

    QString toString() const override { return describe({{"fileId", fileId}, {"error", error}}); }
};

// One page of an incremental catch-up of a space.
class ConversationsSyncedEvent : public AppEvent {
    VINTORRA_APP_EVENT(ConversationsSyncedEvent)
public:
    // The two collections answer different questions: an id in the set with no item in changed was
    // reported without a changed record on this page. With one changed item and three ids, that
    // one among them, two conversations were reported by id alone.
    ConversationsSyncedEvent(QString spaceId, QList<ConversationSyncItem> changed, QSet<QString> allConversationIds)
        : spaceId(std::move(spaceId)), changed(std::move(changed)), allConversationIds(std::move(allConversationIds)) {}
    const QString spaceId;
    const QList<ConversationSyncItem> changed;
    const QSet<QString> allConversationIds;  // every conversation id the service reported for the space

    QString toString() const override {
        // The text calls the id set "total", so look for that key and not for the member's name.
        return describe({{"spaceId", spaceId},
                         {"changed", eventtext::of(changed)},
                         {"total", eventtext::of(allConversationIds)}});
    }
};

class PresetsUpdatedEvent : public AppEvent {
    VINTORRA_APP_EVENT(PresetsUpdatedEvent)
public:
    // The presets themselves are not carried, so a listener that shows them has to load them again
    // for this space.
    explicit PresetsUpdatedEvent(QString spaceId) : spaceId(std::move(spaceId)) {}
    const QString spaceId;

    QString toString() const override { return describe({{"spaceId", spaceId}}); }
};

class AttentionSeenEvent : public AppEvent {
    VINTORRA_APP_EVENT(AttentionSeenEvent)
public:
    explicit AttentionSeenEvent(QString conversationId) : conversationId(std::move(conversationId)) {}
    const QString conversationId;

    QString toString() const override { return describe({{"conversationId", conversationId}}); }
};

class ThreadOpenedEvent : public AppEvent {
    VINTORRA_APP_EVENT(ThreadOpenedEvent)
public:
    // threadId and parent are both strings, so a swap compiles; the thread comes first here, while
    // ThreadUnreadClearedEvent takes the parent conversation first.
    ThreadOpenedEvent(QString threadId, QString parent) : threadId(std::move(threadId)), parent(std::move(parent)) {}
    const QString threadId;
    const QString parent;  // the parent conversation's id

    QString toString() const override { return describe({{"threadId", threadId}, {"parent", parent}}); }
};

class ThreadUnreadClearedEvent : public AppEvent {
    VINTORRA_APP_EVENT(ThreadUnreadClearedEvent)
public:
    // remaining is the state after the clearing: empty means that the conversation has no unread
    // thread left, while two ids mean that two threads still keep it unread.
    ThreadUnreadClearedEvent(QString conv, QString thread, QSet<QString> remaining)
        : conv(std::move(conv)), thread(std::move(thread)), remaining(std::move(remaining)) {}
    const QString conv;               // parent conversation id
    const QString thread;             // thread id
    const QSet<QString> remaining;    // thread ids of the conversation still unread

    QString toString() const override {
        return describe({{"conv", conv}, {"thread", thread}, {"remaining", eventtext::of(remaining)}});
    }
};

class DirectChatCreatedByCallEvent : public AppEvent {
    VINTORRA_APP_EVENT(DirectChatCreatedByCallEvent)
public:
    explicit DirectChatCreatedByCallEvent(QString conversationId, std::optional<QString> spaceId = std::nullopt)
        : conversationId(std::move(conversationId)), spaceId(std::move(spaceId)) {}
    const QString conversationId;
    const std::optional<QString> spaceId;

    QString toString() const override {
        return describe({{"conversationId", conversationId}, {"spaceId", eventtext::of(spaceId)}});
    }
};

class PinnedThreadsLoadedEvent : public AppEvent {
    VINTORRA_APP_EVENT(PinnedThreadsLoadedEvent)
public:
    // pinned and unread have the same type, so swapped lists compile. With requestedAt at
    // 12:00:00, a thread pinned here at 12:00:01 is not in the list, and its absence does not mean
    // that it was unpinned. Left unset, requestedAt gives a listener no moment to compare with.
    PinnedThreadsLoadedEvent(QString spaceId, QList<ThreadInfo> pinned, QList<ThreadInfo> unread,
                             std::optional<QDateTime> requestedAt = std::nullopt)
        : spaceId(std::move(spaceId)), pinned(std::move(pinned)), unread(std::move(unread)), requestedAt(std::move(requestedAt)) {}
    const QString spaceId;
    const QList<ThreadInfo> pinned;
    const QList<ThreadInfo> unread;  // threads with unread replies
    // When the listings were asked for: pins changed here since then are missing from them.
    const std::optional<QDateTime> requestedAt;

    QString toString() const override {
        return describe({{"spaceId", spaceId}, {"pinned", eventtext::of(pinned)}, {"unread", eventtext::of(unread)}});
    }
};

} // namespace vintorra
