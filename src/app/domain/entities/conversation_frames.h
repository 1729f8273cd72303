#pragma once

#include "domain/entities/mention.h"

#include "domain/entities/conversation.h"
#include "domain/entities/thread_info.h"

#include <QJsonObject>
#include <QString>

#include <optional>

// What the service's conversation and thread events say, as the conversation frame decoder reads
// them, and what the message events say that moves the conversation lists' counters (read by the
// message feature's decoder, handed to the conversation lists as these records).
namespace vintorra {

// "conversation.created". A direct chat is only announced (the lists reload); for any other
// conversation that names its id, the payload is read as the conversation.
struct ConversationCreatedFrame {
    QString spaceId;
    bool isDirect = false;
    std::optional<QString> conversationId;
    std::optional<Conversation> conversation;
};

// "conversation.updated": a conversation's new name.
struct ConversationRenamedFrame {
    QString conversationId;
    QString name;
};

// "conversation.deleted".
struct ConversationDeletedFrame {
    QString conversationId;
    std::optional<QString> spaceId;
};

// "conversation.unread_counts" and "conversation.unread_counts.updated": the reply and reaction
// attention of the signed-in user in a conversation (absent numbers count as 0).
struct AttentionCountsFrame {
    QString conversationId;
    qint64 replyCount = 0;
    qint64 reactionCount = 0;
    qint64 attentionCursorMsgIndex = 0;
};

// "thread.pinned" (and the reply of a pin request): the pinned thread as the pinned lists keep it.
struct ThreadPinnedFrame {
    QString threadId;
    QString conversationId;  // the parent conversation
    ThreadInfo thread;

    // None when "thread_id" or "conversation_id" is missing; a value of the wrong kind fails
    // (json::JsonTypeError). The thread is pinned, has read nothing (-1) and takes its times with
    // ThreadInfo::parseDateTime.
    static std::optional<ThreadPinnedFrame> fromJson(const QJsonObject &payload);
};

// "thread.unpinned".
struct ThreadUnpinnedFrame {
    QString threadId;
    QString conversationId;
};

// "thread.title_updated".
struct ThreadTitleFrame {
    QString threadId;
    QString title;
};

// "message.new", as far as the conversation lists use it.
struct IncomingMessageFrame {
    QString conversationId;
    std::optional<qint64> msgIndex;   // none when the frame has none
    std::optional<QString> spaceId;
    std::optional<QString> authorId;
    QStringList mentions;             // user ids of "mentions"
    QList<MentionDetail> mentionDetails;
    QJsonObject message;              // the message object (a direct chat's last message)

    // The payload's "message" object, else the payload itself, is the message. The conversation id,
    // index and space are the payload's, else the message's. None without a conversation id; a value
    // of the wrong kind fails (json::JsonTypeError).
    static std::optional<IncomingMessageFrame> fromJson(const QJsonObject &payload);
    bool mentionsUser(const QString &userId) const;
};

// "conversation.read": a reader read a conversation up to an index.
struct ConversationReadMark {
    QString conversationId;
    QString readerId;
    qint64 lastReadIndex = 0;
};

// "message.reaction.updated", as far as the counters use it: a reaction added or taken back.
struct ReactionAttentionFrame {
    QString conversationId;
    bool applied = false;
    QString actorId;
    QString messageAuthorId;
    qint64 messageMsgIndex = 0;

    // "applied" absent: false; "message_msg_index" absent: 0. None without "conversation_id"; a
    // value of the wrong kind fails (json::JsonTypeError).
    static std::optional<ReactionAttentionFrame> fromJson(const QJsonObject &payload);
};

// "message.update" carrying a thread summary: the thread's reply and unread counts.
struct ThreadActivityFrame {
    QString parentConversationId;
    QString threadId;
    qint64 unreadCount = 0;
    qint64 replyCount = 0;
    std::optional<QString> lastAuthorId;
};

} // namespace vintorra
