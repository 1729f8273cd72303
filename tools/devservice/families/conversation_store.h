#pragma once

#include "families/conversation_records.h"
#include "families/space_store.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace vintorra {
class Clock;
}

namespace vintorra::devservice {

class AccountStore;

// Chats, channels, voice channels, direct chats and threads of every space, in memory, with each
// reader's counters. Every request names its caller; a conversation is visible to the members of its
// space when it is public, else to its listed members and the holders of its tags (a thread follows
// its parent, a direct chat its two participants). Changes are allowed by the caller's permissions in
// the space (SpaceStore), and each returns the frames to push to everyone who can see the change.
//
// The message family, listed after this one, asks here who may read or write a conversation
// (`canAccess`, `audience`), takes message indices from `addMessage` and moves read marks and
// attention counts through `markRead` and `noteAttention`; it plugs its messages into the sync
// replies and thread data with `setMessageSource`.
class ConversationStore {
public:
    using Outcome = SpaceOutcome;
    using Push = SpacePush;

    static constexpr int kMaxNameLength = 100;
    static constexpr int kMaxSyncPage = 200;
    static constexpr int kMaxThreadPage = 100;
    static constexpr int kMaxPinnedPerConversation = 3;
    static constexpr int kSyncHorizonDays = 7;

    // What the message family lends this store: the messages of a conversation changed after a time
    // (for "conversation.sync"), and one message by id (a thread's root message), each as `viewerId`
    // sees them (their own reactions are marked).
    struct MessageSource {
        std::function<QJsonArray(const QString &conversationId, const QDateTime &after, const QString &viewerId)> messagesAfter;
        std::function<std::optional<QJsonObject>(const QString &messageId, const QString &viewerId)> message;
    };

    ConversationStore(SpaceStore &spaces, AccountStore &accounts, Clock &clock);

    void setMessageSource(MessageSource source) { m_messages = std::move(source); }
    // What the voice family lends: the guests a live call of the conversation has let in, as
    // "conversation.members" lists people (the guest's id, name and member type "guest").
    void setCallGuests(std::function<QJsonArray(const QString &conversationId)> guests) { m_callGuests = std::move(guests); }

    // A new space starts with one public channel; the demo spaces get channels, voice channels,
    // private channels, direct chats with a few members and threads, some of them pinned.
    void spaceAdded(const QString &spaceId, const QString &userId, bool demo);
    // Told of every seeded conversation, parents before their threads, so the message family can seed
    // their messages (a seeded thread's root message id is set and waits for its message).
    using SeededListener = std::function<void(const ConversationRecord &conversation, const QString &demoUserId)>;
    void onSeeded(SeededListener listener) { m_seeded.append(std::move(listener)); }

    Outcome list(const QString &caller, const QJsonObject &payload) const;
    Outcome directList(const QString &caller, const QJsonObject &payload) const;
    Outcome create(const QString &caller, const QJsonObject &payload);
    Outcome update(const QString &caller, const QJsonObject &payload);
    Outcome remove(const QString &caller, const QJsonObject &payload);
    Outcome members(const QString &caller, const QJsonObject &payload) const;
    Outcome manageAccess(const QString &caller, const QJsonObject &payload);
    Outcome sync(const QString &caller, const QJsonObject &payload) const;
    Outcome attentionSeen(const QString &caller, const QJsonObject &payload);

    Outcome threadGet(const QString &caller, const QJsonObject &payload) const;
    Outcome threadCreate(const QString &caller, const QJsonObject &payload);
    Outcome threadList(const QString &caller, const QJsonObject &payload) const;
    Outcome threadPin(const QString &caller, const QJsonObject &payload);
    Outcome threadUnpin(const QString &caller, const QJsonObject &payload);
    Outcome threadUpdateTitle(const QString &caller, const QJsonObject &payload);

    // --- what other families ask ------------------------------------------------------------------
    const ConversationRecord *find(const QString &conversationId) const;
    bool canAccess(const QString &conversationId, const QString &userId) const;
    // The people with an account here who can see the conversation: whom its frames go to.
    QStringList audience(const QString &conversationId) const;
    // The thread started on this message, if any.
    const ConversationRecord *threadOfRoot(const QString &rootMessageId) const;
    // The chat of a call with guests: a thread of the call's channel on the service's notice
    // `rootMessageId`, under that message's own id (clients open such a notice's thread by it).
    // Answers the thread (the one that exists when asked again), none for an unknown channel.
    const ConversationRecord *openCallThread(const QString &channelId, const QString &rootMessageId, const QString &creatorId);
    // A new message by `authorId`: answers its msg_index (0 for an unknown conversation). The author
    // has read up to it; mentioned people (everyone, for an "all"/"here" mention) get a mention.
    qint64 addMessage(const QString &conversationId, const QString &authorId, const QStringList &mentionedUserIds = {},
                      bool mentionsEveryone = false);
    // The reader read up to `index` (never backwards): pushes "conversation.read" to the reader.
    Outcome markRead(const QString &userId, const QString &conversationId, qint64 index);
    // A reply to, or a reaction on, one of `userId`'s messages was added or taken back: pushes the
    // reader's new attention counts ("conversation.unread_counts.updated").
    enum class Attention { reply, reaction };
    Outcome noteAttention(const QString &conversationId, const QString &userId, Attention kind, qint64 msgIndex,
                          bool added);

private:
    using Record = ConversationRecord;

    Record *findMutable(const QString &id);
    // A listed id's record (every id of `m_order` is stored).
    const Record &at(const QString &id) const { return *m_records.constFind(id); }
    bool canSee(const Record &record, const QString &userId) const;
    QStringList audienceOf(const Record &record) const;
    // The conversation the caller may see, or none with the refusal text.
    const Record *visible(const QString &caller, const QString &id, QString &refusal) const;
    bool holds(const QString &spaceId, const QString &userId, const char *permission) const;
    QString newId(const char *prefix);
    Record &add(Record record);
    // A thread of `parent` on its message `rootMessageId`, its creator its one member.
    static Record threadOn(const Record &parent, const QString &id, const QString &rootMessageId, const QString &creatorId,
                           const QString &name);
    QJsonObject companionOf(const Record &chat, const QString &viewer) const;
    QJsonObject threadInfo(const Record &thread, const QString &viewer) const;
    QJsonObject pinnedPayload(const Record &thread) const;
    // "conversation.created" for every given user, each with their own counters.
    QList<Push> createdFor(const Record &record, const QStringList &userIds) const;
    void touch(Record &record);
    void seedDemo(const QString &spaceId, const QString &userId);

    SpaceStore &m_spaces;
    std::function<QJsonArray(const QString &conversationId)> m_callGuests;
    AccountStore &m_accounts;
    Clock &m_clock;
    MessageSource m_messages;
    QList<SeededListener> m_seeded;
    QList<QString> m_order;  // conversation ids in creation order
    QHash<QString, Record> m_records;
    QHash<QString, QString> m_threadByRoot;  // root message id → thread id
    int m_seededSpaces = 0;
    quint64 m_nextId = 1;
};

} // namespace vintorra::devservice
