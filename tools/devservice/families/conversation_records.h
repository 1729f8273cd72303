#pragma once

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>

namespace vintorra::devservice {

// The conversation family's data as the devservice keeps it: the service's own records. The JSON the
// protocol carries is written from them in wire/conversation_wire.cpp, never by the client's code.

// One reader's place in a conversation: how far they read and what waits for their attention
// (replies to and reactions on their messages, and mentions of them).
struct ReaderState {
    qint64 lastReadIndex = 0;
    qint64 mentionCount = 0;
    qint64 replyCount = 0;
    qint64 reactionCount = 0;
    qint64 replyCursor = 0;     // msg_index of the first unseen reply, 0 for none
    qint64 reactionCursor = 0;  // msg_index of the first unseen reaction, 0 for none
};

// A chat, channel, voice channel, direct chat or thread of a space.
struct ConversationRecord {
    QString id;
    QString spaceId;
    QString type;  // "chat", "channel", "voice", "thread"
    QString name;  // a thread's name is its title; a direct chat has none
    QString creatorId;
    bool isPublic = false;
    bool isDirect = false;
    // Who may see a conversation that is not public: these people, and the holders of these tags.
    // A direct chat lists its two participants; a thread's own list is the people it was started for,
    // while access follows its parent.
    QStringList memberIds;
    QStringList tagIds;
    QDateTime createdAt;
    // The last change anyone can see (name, access, a message): what the incremental sync pages by.
    QDateTime updatedAt;
    qint64 lastMessageIndex = 0;
    QString lastAuthorId;
    QHash<QString, ReaderState> readers;  // user id → their place; absent: nothing read yet

    // Threads only.
    QString parentId;
    QString rootMessageId;
    bool pinned = false;
    QString pinnedBy;
    QDateTime pinnedAt;

    bool isThread() const { return type == QLatin1String("thread"); }
};

} // namespace vintorra::devservice
