#pragma once

#include "families/message_records.h"
#include "families/space_store.h"
#include "wire/message_wire.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>

#include <functional>
#include <optional>

namespace vintorra {
class Clock;
}

namespace vintorra::devservice {

class AccountStore;
class ConversationStore;
struct ConversationRecord;

// The messages of every conversation, in memory, oldest first per conversation, with their reactions
// and each space's reaction presets. Who may read or write a conversation, the message indices, the
// read marks and the attention counts belong to the conversation store; every change here returns
// the frames to push to everyone who can see it.
class MessageStore {
public:
    using Outcome = SpaceOutcome;
    using Push = SpacePush;

    static constexpr int kPageSize = 50;
    static constexpr int kMaxTextLength = 4000;
    static constexpr int kMentionLimit = 10;

    MessageStore(ConversationStore &conversations, SpaceStore &spaces, AccountStore &accounts, Clock &clock);

    // Commands the service answers itself: given the sender, the conversation and the text, the
    // reply only the sender sees (nothing is stored), or none for an ordinary message.
    using CommandAnswer =
        std::function<std::optional<QString>(const QString &caller, const QString &conversationId, const QString &text)>;
    void setCommandAnswer(CommandAnswer answer) { m_commandAnswer = std::move(answer); }
    // Commands that make a poll: the poll a message's text asks for, or none for any other text.
    // The message is stored with the poll and no text of its own.
    using PollCommand = std::function<std::optional<PollRecord>(const QString &text)>;
    void setPollCommand(PollCommand command) { m_pollCommand = std::move(command); }

    // Authors that are no accounts (bots posting through the HTTP side): whether one may write into
    // a conversation, and how its messages name it. Set by the integrations family.
    struct IntegrationAuthors {
        std::function<bool(const QString &authorId, const QString &conversationId)> mayWrite;
        std::function<std::optional<wire::MessageAuthor>(const QString &authorId)> person;
    };
    void setIntegrationAuthors(IntegrationAuthors authors) { m_integrationAuthors = std::move(authors); }

    // A meme of the catalogue as a new message stores it ("type" "meme", "item_id", "content_type",
    // "provider", "title", the addresses, size and MIME type), or none for an unknown item. Set by the
    // meme family: an edit names its memes by id alone, and a message must keep what it shows.
    using MemeCatalogue = std::function<std::optional<QJsonObject>(const QString &itemId)>;
    void setMemeCatalogue(MemeCatalogue catalogue) { m_memeCatalogue = std::move(catalogue); }

    Outcome send(const QString &caller, const QJsonObject &payload);
    // A notice of the service in a conversation (someone joined, a call ended …), about `authorId`,
    // with its type and text; the frames to push to everyone who can see it. `postedId`, when given,
    // learns the notice's message id.
    QList<Push> postNotice(const QString &conversationId, const QString &authorId, const QString &systemType,
                           const QString &text, QString *postedId = nullptr);
    Outcome edit(const QString &caller, const QJsonObject &payload);
    // A bot's or webhook's edit of its own message {"message_id", "text"?, "bot_metadata_json"}: the
    // metadata is replaced (an empty text clears it), the text kept unless given. Members are told as
    // of any edit ("message.edited"), with the new metadata; the edit mark appears only when the text
    // changed, so a bot that moves its controls or its run along does not mark the message edited.
    Outcome editAsIntegration(const QString &caller, const QJsonObject &payload);
    Outcome remove(const QString &caller, const QJsonObject &payload);
    Outcome list(const QString &caller, const QJsonObject &payload) const;
    Outcome markRead(const QString &caller, const QJsonObject &payload);
    Outcome markMentionRead(const QString &caller, const QJsonObject &payload);
    Outcome toggleReaction(const QString &caller, const QJsonObject &payload);
    Outcome reactions(const QString &caller, const QJsonObject &payload) const;
    Outcome reactionsBatch(const QString &caller, const QJsonObject &payload) const;
    Outcome presets(const QString &caller, const QJsonObject &payload) const;
    Outcome upsertPreset(const QString &caller, const QJsonObject &payload);
    Outcome searchMentions(const QString &caller, const QJsonObject &payload) const;
    // "message.poll.vote" {"message_id", "option_id"} and "message.poll.unvote" {"message_id"}: the
    // caller's one vote is set, moved or withdrawn; the answer is the poll as the caller sees it, and
    // every member is told the new counts with the voter ("message.poll.updated").
    Outcome votePoll(const QString &caller, const QJsonObject &payload);
    Outcome unvotePoll(const QString &caller, const QJsonObject &payload);

    // A file was confirmed: the messages that carry it as "uploading" now carry it "ready", and
    // everyone who sees them is told ("message.attachment_updated").
    QList<Push> attachmentReady(const QString &fileId);

    // A seeded conversation gets its history: thousands of messages in the first channel of a demo
    // space, a few dozen elsewhere, with replies, reactions, mentions and attachment records; a
    // seeded thread gets its root message in the parent and replies of its own.
    void seed(const ConversationRecord &conversation, const QString &demoUserId);

    // For the conversation store: what changed in a conversation after a time, and one message.
    // `viewerId` decides `reacted_by_me`.
    QJsonArray messagesAfter(const QString &conversationId, const QDateTime &after, const QString &viewerId) const;
    std::optional<QJsonObject> messageJson(const QString &messageId, const QString &viewerId) const;
    // Up to `count` messages sent before the given one in its conversation, oldest first, deleted
    // ones left out: the context an outgoing webhook may ask to get with a delivery.
    QJsonArray messagesBefore(const QString &messageId, int count, const QString &viewerId) const;

    qsizetype countIn(const QString &conversationId) const { return m_byConversation.value(conversationId).size(); }

    // For the search index: one message by id, its author as messages show them, every message, and
    // a call after each message is stored, edited or deleted (seeding included).
    const MessageRecord *message(const QString &messageId) const { return find(messageId); }
    wire::MessageAuthor author(const QString &userId, const QString &spaceId) const { return person(userId, spaceId); }
    void forEachMessage(const std::function<void(const MessageRecord &)> &visit) const;
    void setChangeObserver(std::function<void(const MessageRecord &)> observer) { m_changed = std::move(observer); }
    // How many messages the first seeded channel gets (a large space for trying search and paging).
    void setLargeSeedCount(int count) { m_largeSeedCount = count; }

private:
    struct Place {
        QString conversationId;
        qsizetype position = -1;
    };

    const MessageRecord *find(const QString &messageId) const;
    MessageRecord *findMutable(const QString &messageId);
    // The caller's message of the payload's "message_id", or none with the refusal text.
    const MessageRecord *readable(const QString &caller, const QJsonObject &payload, QString &refusal) const;
    MessageRecord &append(MessageRecord record);
    QString newId();
    // An author as messages show them: their account, else their profile in the space.
    wire::MessageAuthor person(const QString &userId, const QString &spaceId) const;
    wire::People peopleOf(const QString &spaceId) const {
        return [this, spaceId](const QString &userId) { return person(userId, spaceId); };
    }
    QJsonObject json(const MessageRecord &message, const QString &viewerId) const;
    // Makes a message of the thread's parent history its root (its id becomes the thread's root id,
    // its text `text`); none when the parent has no message that fits.
    const MessageRecord *seedRootInHistory(const ConversationRecord &thread, const QString &text);
    std::optional<QJsonObject> threadSummaryOf(const MessageRecord &message, const QString &viewerId) const;
    QString reactionValue(const QString &spaceId, const QString &key) const;
    // The attachments an edit leaves on `message`: a meme named by its item id alone becomes the whole
    // meme the message already carries, else the catalogue's; everything else as given.
    QJsonArray editedAttachments(const MessageRecord &message, const QJsonArray &given) const;
    // One push per person who can see the conversation (each with their own view of the message).
    QList<Push> toEveryone(const QString &conversationId, const QString &type,
                           const std::function<QJsonObject(const QString &viewerId)> &payloadFor) const;

    ConversationStore &m_conversations;
    SpaceStore &m_spaces;
    AccountStore &m_accounts;
    Clock &m_clock;
    // The poll's change told to everyone, answered to the voter.
    Outcome pollChanged(const MessageRecord &message, const QString &voter);

    CommandAnswer m_commandAnswer;
    PollCommand m_pollCommand;
    MemeCatalogue m_memeCatalogue;
    std::function<void(const MessageRecord &)> m_changed;
    int m_largeSeedCount = 3000;
    IntegrationAuthors m_integrationAuthors;
    QHash<QString, QList<MessageRecord>> m_byConversation;  // oldest first (ascending index)
    QHash<QString, Place> m_places;
    QHash<QString, QList<ReactionPresetRecord>> m_presets;  // by space
    quint64 m_nextId = 0;
};

} // namespace vintorra::devservice
