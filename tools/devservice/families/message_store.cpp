/*
 * Keeps chat messages in memory and answers requests about them with an Outcome: a reply to the
 * caller plus pushes for other users. A request is checked first, usually through readable(), then
 * the record is fetched again with findMutable() and changed, and toEveryone() builds one payload
 * per user in the conversation's audience. Two structures must agree: m_byConversation holds the
 * records in arrival order, and m_places maps a message id to its conversation and position there.
 * Nothing here takes a record out of its list, so positions stay valid; deletion just sets a flag.
 * ConversationStore hands out the message index, so addMessage() has to run before append().
 */
#include "families/message_store.h"

#include "account_store.h"
#include "families/conversation_store.h"

#include "core/utils/clock.h"
#include "core/utils/json_reader.h"

#include <algorithm>

namespace vintorra::devservice {

namespace {

const QString kConversationNotFound = QStringLiteral("conversation not found");
const QString kMessageNotFound = QStringLiteral("message not found");
const QString kMessageSpaceNotFound = QStringLiteral("space not found");
const QString kForbidden = QStringLiteral("forbidden");

// The service's own reaction set, used where a space has no preset for a key.
const QList<ReactionPresetRecord> &defaultReactions() {
    // Built once on the first call and handed out by reference. The fields follow the order
    // upsertPreset() uses: key, value, label, default mark, active mark.
    static const QList<ReactionPresetRecord> set = {
        {"thumbs_up", QStringLiteral("👍"), "", true, true}, {"heart", QStringLiteral("❤️"), "", true, true},
        {"joy", QStringLiteral("😂"), "", true, true},      {"surprised", QStringLiteral("😮"), "", true, true},
        {"thinking", QStringLiteral("🤔"), "", true, true}, {"fire", QStringLiteral("🔥"), "", true, true},
        {"party", QStringLiteral("🎉"), "", true, true},    {"eyes", QStringLiteral("👀"), "", true, true},
    };
    return set;
}

qint64 indexOf(const MessageRecord &m) { return m.index; }

// The users a message mentions by name, and whether it mentions everyone.
std::pair<QStringList, bool> mentioned(const QJsonArray &details) {
    QStringList users;
    bool everyone = false;
    for (const QJsonValue &d : details) {
        const QJsonObject detail = d.toObject();
        const QString type = detail.value("type").toString();
        // Both "all" and "here" raise the same flag. Other unknown types are skipped, and a user
        // mentioned twice appears twice in the list.
        if (type == QLatin1String("all") || type == QLatin1String("here")) everyone = true;
        else if (type == QLatin1String("user")) users.append(detail.value("target_id").toString());
    }
    return {users, everyone};
}

} // namespace

MessageStore::MessageStore(ConversationStore &conversations, SpaceStore &spaces, AccountStore &accounts, Clock &clock)
    : m_conversations(conversations), m_spaces(spaces), m_accounts(accounts), m_clock(clock) {}

// The counter is raised first and then padded to eight digits, so when it reaches 42 the id is
// msg_00000042. Past eight digits the id grows longer rather than being cut.
QString MessageStore::newId() { return QStringLiteral("msg_%1").arg(++m_nextId, 8, 10, QLatin1Char('0')); }

// Returns a pointer straight into the conversation's list, or null for an unknown id. The pointer
// holds until that list grows or detaches, so copy what is needed before calling append(). Access
// is not checked here; readable() does that.
const MessageRecord *MessageStore::find(const QString &messageId) const {
    const auto it = m_places.constFind(messageId);
    if (it == m_places.cend()) return nullptr;
    // The conversation is looked up without a check because append() creates the list before it
    // records the place.
    return &m_byConversation.find(it->conversationId)->at(it->position);
}

// Same lookup as find(), but through the non-const operator[], which detaches the list if a copy
// of it is still shared. That can move the records, so a method that holds a pointer from find()
// should go on with the returned record and drop the old pointer.
MessageRecord *MessageStore::findMutable(const QString &messageId) {
    const auto it = m_places.constFind(messageId);
    if (it == m_places.cend()) return nullptr;
    return &(*m_byConversation.find(it->conversationId))[it->position];
}

// Looks up "message_id" and checks that the caller may see its conversation. A missing message and
// an inaccessible one get the same refusal, so the reply does not tell them apart. refusal is
// written only when null is returned. Deleted messages pass, so callers that mind must test the
// flag themselves.
const MessageRecord *MessageStore::readable(const QString &caller, const QJsonObject &payload, QString &refusal) const {
    const MessageRecord *m = find(json::stringOr(payload, QLatin1StringView("message_id")));
    if (!m || !m_conversations.canAccess(m->conversationId, caller)) {
        refusal = kMessageNotFound;
        return nullptr;
    }
    return m;
}

// Stores a finished record and registers its place. The record needs its id, conversation and
// index set beforehand, and indexes must ascend within a conversation because list() searches them
// by bisection. The returned reference is good until the next append to the same conversation.
MessageRecord &MessageStore::append(MessageRecord record) {
    QList<MessageRecord> &list = m_byConversation[record.conversationId];
    // The size before the append is the new record's position: the third message gets 2. This has
    // to come before the move below, which empties the id it reads.
    m_places.insert(record.id, {record.conversationId, list.size()});
    list.append(std::move(record));
    if (m_changed) m_changed(list.last());
    return list.last();
}

// Visits deleted messages too. Within a conversation the order is oldest first; between
// conversations it is whatever order the container yields.
void MessageStore::forEachMessage(const std::function<void(const MessageRecord &)> &visit) const {
    for (auto it = m_byConversation.cbegin(); it != m_byConversation.cend(); ++it)
        for (const MessageRecord &m : *it) visit(m);
}

// Tries the account, then the space membership, then the integration lookup, and falls back to
// "Unknown", so there is some author to show for any id. The deleted mark can come from an account
// or an integration; the other two sources report false.
wire::MessageAuthor MessageStore::person(const QString &userId, const QString &spaceId) const {
    if (const DevUser *user = m_accounts.user(userId))
        return {user->username, user->firstName, user->lastName, user->avatarUrl, user->deleted};
    // The seeded people of a space have no account: their profile is their membership.
    if (const auto member = m_spaces.memberJsonOf(spaceId, userId))
        return {member->value("username").toString(), member->value("first_name").toString(),
                member->value("last_name").toString(), member->value("avatar_url").toString(), false};
    // The lookup is an optional hook, so it is tested before it is called.
    if (m_integrationAuthors.person)
        if (auto author = m_integrationAuthors.person(userId)) return *author;
    return {QStringLiteral("Unknown"), {}, {}, {}, false};
}

// Gives nothing for a message that is not the root of a thread. The summary depends on the viewer
// because the read mark does.
std::optional<QJsonObject> MessageStore::threadSummaryOf(const MessageRecord &message, const QString &viewerId) const {
    const ConversationRecord *thread = m_conversations.threadOfRoot(message.id);
    if (!thread) return std::nullopt;
    // Deleted replies stay in this list, so they still count in reply_count.
    const QList<MessageRecord> replies = m_byConversation.value(thread->id);
    // Each member's own place in the thread: one member's reply leaves the others' counts standing.
    const auto reader = thread->readers.constFind(viewerId);
    // A member who has not read the thread is reported with -1, but the unread count treats that
    // as 0. With a last index of 12, a reader at 9 has 3 unread and one without a mark has 12, not
    // 13.
    const qint64 lastRead = reader == thread->readers.cend() ? -1 : reader->lastReadIndex;
    QJsonObject summary{{"thread_id", thread->id},
                        {"title", thread->name},
                        {"reply_count", replies.size()},
                        {"unread_count", std::max<qint64>(0, thread->lastMessageIndex - std::max<qint64>(0, lastRead))},
                        {"last_read_index", lastRead},
                        {"is_pinned", thread->pinned}};
    // The key is left out when the thread has no replies yet, so readers of the summary must
    // accept its absence.
    if (!replies.isEmpty()) summary.insert("last_author_id", replies.last().authorId);
    return summary;
}

// Builds the message as one viewer sees it, which is why pushes call it once per user. In a thread
// the parent may be the thread's own id; find() knows message ids, so such a reply simply carries
// no quote.
QJsonObject MessageStore::json(const MessageRecord &message, const QString &viewerId) const {
    QJsonObject out = wire::message(message, peopleOf(message.spaceId), viewerId, threadSummaryOf(message, viewerId));
    // A reply carries the message it answers for its quote (without that message's own parent).
    if (!message.parentMessageId.isEmpty())
        if (const MessageRecord *parent = find(message.parentMessageId))
            out.insert("parent_message", wire::message(*parent, peopleOf(parent->spaceId), viewerId));
    return out;
}

// Marks a file ready in whichever messages hold it, across conversations, and pushes once per
// changed message to that conversation's audience. Attachments already ready are passed over, so a
// second call for the same file changes nothing and returns no pushes.
QList<MessageStore::Push> MessageStore::attachmentReady(const QString &fileId) {
    QList<Push> pushes;
    for (auto it = m_byConversation.begin(); it != m_byConversation.end(); ++it) {
        for (MessageRecord &m : *it) {
            bool changed = false;
            for (qsizetype i = 0; i < m.attachments.size(); ++i) {
                // The array gives out a copy of the object, so the changed copy has to be written
                // back below.
                QJsonObject a = m.attachments[i].toObject();
                if (a.value("file_id").toString() != fileId || a.value("status").toString() == QLatin1String("ready")) continue;
                a.insert("status", "ready");
                m.attachments[i] = a;
                changed = true;
            }
            if (!changed) continue;
            // A newer modification time is what lets list() with "updated_since" and
            // messagesAfter() pick up the change.
            m.modifiedAt = m_clock.now();
            const QJsonObject payload{{"message_id", m.id}, {"conversation_id", m.conversationId}, {"file_id", fileId},
                                      {"status", "ready"}};
            pushes += toEveryone(m.conversationId, QStringLiteral("message.attachment_updated"),
                                 [payload](const QString &) { return payload; });
        }
    }
    return pushes;
}

// Makes a separate push per user instead of one push to many, because payloadFor may answer
// differently for each: own reactions, read marks and thread counts depend on who looks.
// payloadFor is called before this returns, so capturing locals by reference is fine.
QList<MessageStore::Push> MessageStore::toEveryone(const QString &conversationId, const QString &type,
                                                   const std::function<QJsonObject(const QString &)> &payloadFor) const {
    QList<Push> pushes;
    for (const QString &userId : m_conversations.audience(conversationId)) pushes.append(Push{{userId}, type, payloadFor(userId)});
    return pushes;
}

// The space's own preset wins over the service's set, and a key found in neither stands for
// itself. Without a preset, "fire" gives 🔥 while "rocket" gives the text "rocket". The active mark
// is not consulted.
QString MessageStore::reactionValue(const QString &spaceId, const QString &key) const {
    for (const ReactionPresetRecord &p : m_presets.value(spaceId))
        if (p.key == key) return p.value;
    for (const ReactionPresetRecord &p : defaultReactions())
        if (p.key == key) return p.value;
    return key;
}

// --- requests ---------------------------------------------------------------------------------------

QList<MessageStore::Push> MessageStore::postNotice(const QString &conversationId, const QString &authorId,
                                                   const QString &systemType, const QString &text,
                                                   QString *postedId) {
    // Posts on behalf of the system or another store, without an access check on the author. An
    // unknown conversation gives no pushes and leaves postedId untouched.
    const ConversationRecord *conversation = m_conversations.find(conversationId);
    if (!conversation) return {};
    MessageRecord m;
    m.id = newId();
    m.conversationId = conversationId;
    m.spaceId = conversation->spaceId;
    m.authorId = authorId;
    m.text = text;
    m.systemType = systemType;
    m.sentAt = m.modifiedAt = m_clock.now();
    // Takes the index and updates the conversation's counters. It must precede append(), since the
    // stored record carries the index.
    m.index = m_conversations.addMessage(conversationId, authorId);
    const MessageRecord &stored = append(std::move(m));
    // Callers that do not need the id pass null.
    if (postedId) *postedId = stored.id;
    return toEveryone(conversationId, QStringLiteral("message.new"),
                      [&](const QString &viewer) { return QJsonObject{{"message", json(stored, viewer)}}; });
}

// Checks the request, settles which conversation and parent the message really belongs to, stores
// it, then builds the pushes. Up to the point where an id is taken nothing is stored here, so the
// early returns leave no message behind.
MessageStore::Outcome MessageStore::send(const QString &caller, const QJsonObject &payload) {
    QString conversationId = json::stringOr(payload, QLatin1StringView("conversation_id"));
    const ConversationRecord *conversation = m_conversations.find(conversationId);
    // An integration may write where the hook lets it, even if canAccess() would say no. Without
    // the hook, or for an ordinary member, this is false and the usual access rule applies.
    const bool integration = m_integrationAuthors.mayWrite && m_integrationAuthors.mayWrite(caller, conversationId);
    if (!conversation || !(integration || m_conversations.canAccess(conversationId, caller)))
        return Outcome::refuse(kConversationNotFound);
    const QString text = json::stringOr(payload, QLatin1StringView("text"));
    const QJsonArray attachments = json::arrayOr(payload, QLatin1StringView("attachments"));
    // Whitespace alone counts as empty, but it is accepted next to an attachment. The text is
    // stored as given, not trimmed.
    if (text.trimmed().isEmpty() && attachments.isEmpty()) return Outcome::refuse(QStringLiteral("message is empty"));
    // QString::size() counts UTF-16 units, so an emoji outside the basic plane takes two of the
    // allowance.
    if (text.size() > kMaxTextLength) return Outcome::refuse(QStringLiteral("message is too long"));
    // A direct chat whose other person deleted their account takes nothing more; the reply says why,
    // so the sender's client marks the person as gone.
    if (conversation->isDirect)
        for (const QString &peer : conversation->memberIds)
            if (const DevUser *user = m_accounts.user(peer); peer != caller && user && user->deleted)
                return Outcome::ok(QJsonObject{{"error_code", "RECIPIENT_DELETED"}, {"error", "recipient deleted their account"}});
    // A command that gets an answer is not stored and produces no pushes: the text goes back to
    // its sender alone. When the hook gives nothing, the text goes on as an ordinary message.
    if (m_commandAnswer)
        if (const std::optional<QString> reply = m_commandAnswer(caller, conversationId, text))
            return Outcome::ok(QJsonObject{{"ephemeral", true}, {"ephemeral_content", *reply}});
    QString parentId = json::stringOr(payload, QLatin1StringView("parent_message_id"));
    // The parent may lie in a different conversation, as long as the caller can access that one as
    // well.
    const MessageRecord *parent = parentId.isEmpty() ? nullptr : find(parentId);
    if (!parentId.isEmpty() && (!parent || !m_conversations.canAccess(parent->conversationId, caller)))
        return Outcome::refuse(QStringLiteral("parent message not found"));
    // A reply to a message that has a thread, sent where that message is, is a reply in its thread:
    // it is kept in the thread's conversation and marked as one of the thread's messages (its parent is
    // the thread), so the parent conversation shows only the root's summary.
    if (parent && parent->conversationId == conversationId)
        if (const ConversationRecord *thread = m_conversations.threadOfRoot(parent->id);
            thread && m_conversations.canAccess(thread->id, caller)) {
            // Conversation, id and parent have to switch together, since the record, the index and
            // the pushes below are all made from them. For a reply in C to a message that roots
            // thread T, the record ends up in T with T as its parent. If the caller cannot access
            // T, the reply stays in C as a plain quote.
            conversation = thread;
            conversationId = thread->id;
            parentId = thread->id;
        }
    // Every message of a thread names the thread as its parent, as the thread's lists expect; only a
    // reply to another message of the same thread keeps that message, to quote it.
    if (conversation->isThread() && (!parent || parent->conversationId != conversationId)) parentId = conversation->id;
    // Read now: storing the new message may move the records of this conversation.
    const QString parentAuthorId = parent ? parent->authorId : QString();
    // Where the parent itself is kept, which can differ from where the reply goes: in the C and T
    // case above this is still C, while conversationId has become T.
    const QString parentConversationId = parent ? parent->conversationId : QString();

    MessageRecord m;
    m.id = newId();
    m.conversationId = conversationId;
    m.spaceId = conversation->spaceId;
    m.authorId = caller;
    m.text = text;
    if (m_pollCommand)
        if (std::optional<PollRecord> poll = m_pollCommand(text)) {
            // The message becomes the poll and the command text is dropped. The check for empty
            // text ran on the command, so a poll with no text of its own is accepted.
            m.poll = std::move(poll);
            m.text.clear();
        }
    // Only bots and webhooks bring controls and rich content; a member's client cannot forge them.
    if (integration) m.botMetadataJson = json::stringOr(payload, QLatin1StringView("bot_metadata_json"));
    m.mentionDetails = json::arrayOr(payload, QLatin1StringView("mention_details"));
    m.parentMessageId = parentId;
    m.sentAt = m.modifiedAt = m_clock.now();
    // An attachment sent without a status is taken as ready. One sent with another status keeps it
    // until attachmentReady() is called for its file_id. Memes get no status added.
    for (const QJsonValue &a : attachments) {
        QJsonObject stored = a.toObject();
        if (stored.value("type").toString() != QLatin1String("meme") && !stored.contains("status")) stored.insert("status", "ready");
        m.attachments.append(stored);
    }
    // Must be worked out before the record is moved into the store.
    const auto [mentionedUsers, everyone] = mentioned(m.mentionDetails);
    // The index belongs to the conversation chosen above, so a rerouted reply is numbered within
    // its thread. The mentions go along so that the conversation store can take them into account.
    m.index = m_conversations.addMessage(conversationId, caller, mentionedUsers, everyone);
    const MessageRecord &stored = append(std::move(m));

    // Built after the append, so json() already sees the new message in the store. The reference
    // to it stays good because nothing below appends.
    QList<Push> pushes = toEveryone(conversationId, QStringLiteral("message.new"),
                                    [&](const QString &viewer) { return QJsonObject{{"message", json(stored, viewer)}}; });
    // A reply raises the attention of the replied message's author.
    if (!parentAuthorId.isEmpty() && parentAuthorId != caller) {
        // Replying to one's own message raises nothing. The final true says the attention is
        // added; toggleReaction() passes false there when a reaction is taken back.
        const Outcome attention = m_conversations.noteAttention(parentConversationId, parentAuthorId,
                                                                ConversationStore::Attention::reply, stored.index, true);
        pushes += attention.pushes;
    }
    // A reply in a thread changes the summary its root message shows in the parent conversation.
    if (conversation->isThread()) {
        if (const MessageRecord *root = find(conversation->rootMessageId)) {
            // The unread count differs per viewer, so the summary is made anew for each. The
            // optional is dereferenced without a test: the root was found by this thread's own
            // rootMessageId, and this relies on threadOfRoot() leading back to the same thread.
            pushes += toEveryone(root->conversationId, QStringLiteral("message.update"), [&](const QString &viewer) {
                return QJsonObject{{"message_id", root->id}, {"conversation_id", root->conversationId},
                                   {"thread", *threadSummaryOf(*root, viewer)}};
            });
        }
    }
    return Outcome::ok(QJsonObject{{"message", json(stored, caller)}}, pushes);
}

// Only the author may edit, and not once the message is deleted. All checks run against the found
// record first, so a refused edit leaves it unchanged.
MessageStore::Outcome MessageStore::edit(const QString &caller, const QJsonObject &payload) {
    QString refusal;
    const MessageRecord *found = readable(caller, payload, refusal);
    if (!found) return Outcome::refuse(refusal);
    if (found->authorId != caller || found->deleted) return Outcome::refuse(kForbidden);
    const QString text = json::stringOr(payload, QLatin1StringView("text"));
    // Without this flag the stored attachments stay, whatever the "attachments" field holds. With
    // it the given list replaces them, so an empty list removes them all, provided there is text.
    const bool attachmentsChanged = json::boolOr(payload, QLatin1StringView("attachments_changed"));
    const QJsonArray attachments =
        attachmentsChanged ? editedAttachments(*found, json::arrayOr(payload, QLatin1StringView("attachments"))) : found->attachments;
    if (text.trimmed().isEmpty() && attachments.isEmpty()) return Outcome::refuse(QStringLiteral("message is empty"));
    if (text.size() > kMaxTextLength) return Outcome::refuse(QStringLiteral("message is too long"));
    // From here on use m and not found: fetching the mutable record may have moved the list.
    MessageRecord &m = *findMutable(found->id);
    m.text = text;
    // Leaving the key out keeps the old mentions, while sending an empty array clears them.
    if (payload.contains("mention_details")) m.mentionDetails = json::arrayOr(payload, QLatin1StringView("mention_details"));
    m.attachments = attachments;
    m.editedAt = m.modifiedAt = m_clock.now();
    if (m_changed) m_changed(m);
    const QList<Push> pushes = toEveryone(m.conversationId, QStringLiteral("message.edited"), [&](const QString &) {
        return QJsonObject{{"message_id", m.id},
                           {"conversation_id", m.conversationId},
                           {"text", m.text},
                           {"edited_at", m.editedAt.toUTC().toString(Qt::ISODateWithMs)},
                           {"mention_details", m.mentionDetails},
                           {"attachments", m.attachments}};
    });
    return Outcome::ok(QJsonObject{{"success", true}}, pushes);
}

// The edit for bots and webhooks. Authorship and the write permission must both hold, and failing
// either gives the same answer as a missing message. The metadata is required, the text is
// optional, and the attachments cannot be changed this way.
MessageStore::Outcome MessageStore::editAsIntegration(const QString &caller, const QJsonObject &payload) {
    const MessageRecord *found = find(json::stringOr(payload, QLatin1StringView("message_id")));
    if (!found || found->deleted || found->authorId != caller || !m_integrationAuthors.mayWrite ||
        !m_integrationAuthors.mayWrite(caller, found->conversationId))
        return Outcome::refuse(kMessageNotFound);
    if (!payload.value(QLatin1StringView("bot_metadata_json")).isString())
        return Outcome::refuse(QStringLiteral("bot_metadata_json is required"));
    // Absent text means keep the present one, which differs from sending "". The latter is refused
    // unless the message has attachments.
    const QString text = payload.contains(QLatin1StringView("text")) ? json::stringOr(payload, QLatin1StringView("text")) : found->text;
    if (text.trimmed().isEmpty() && found->attachments.isEmpty()) return Outcome::refuse(QStringLiteral("message is empty"));
    if (text.size() > kMaxTextLength) return Outcome::refuse(QStringLiteral("message is too long"));
    MessageRecord &m = *findMutable(found->id);
    // Compared before the text is overwritten. Changing only the metadata, such as swapping
    // buttons, therefore does not mark the message as edited, though modifiedAt still moves.
    if (text != m.text) m.editedAt = m_clock.now();
    m.text = text;
    m.botMetadataJson = json::stringOr(payload, QLatin1StringView("bot_metadata_json"));
    m.modifiedAt = m_clock.now();
    if (m_changed) m_changed(m);
    const QList<Push> pushes = toEveryone(m.conversationId, QStringLiteral("message.edited"), [&](const QString &) {
        QJsonObject edited{{"message_id", m.id},
                           {"conversation_id", m.conversationId},
                           {"text", m.text},
                           {"mention_details", m.mentionDetails},
                           {"attachments", m.attachments},
                           // null, not "": the metadata is gone, which members' lists must hear
                           {"bot_metadata_json", m.botMetadataJson.isEmpty() ? QJsonValue() : QJsonValue(m.botMetadataJson)}};
        // A message whose text has not been changed has no valid edit time, so the key is left
        // out.
        if (m.editedAt.isValid()) edited.insert("edited_at", m.editedAt.toUTC().toString(Qt::ISODateWithMs));
        return edited;
    });
    return Outcome::ok(QJsonObject{{"message", json(m, caller)}}, pushes);
}

// Returns as many attachments as were given, in the same order. A client may name a meme by
// item_id alone, such as {"type": "meme", "item_id": "42"}; it is then replaced by the full
// object. Anything else, or a meme that cannot be resolved, goes through as sent.
QJsonArray MessageStore::editedAttachments(const MessageRecord &message, const QJsonArray &given) const {
    const auto isMeme = [](const QJsonObject &a) { return a.value("type").toString() == QLatin1String("meme"); };
    QJsonArray out;
    for (const QJsonValue &value : given) {
        QJsonObject a = value.toObject();
        const QString itemId = a.value("item_id").toString();
        if (isMeme(a) && !itemId.isEmpty() && !a.contains("original_url")) {
            std::optional<QJsonObject> whole;
            for (const QJsonValue &kept : message.attachments)
                if (isMeme(kept.toObject()) && kept["item_id"].toString() == itemId) whole = kept.toObject();
            // The copy already in the message comes first, so a kept meme survives even when there
            // is no catalogue hook or the catalogue no longer has the item.
            if (!whole && m_memeCatalogue) whole = m_memeCatalogue(itemId);
            if (whole) a = *whole;
        }
        out.append(a);
    }
    return out;
}

// Sets a flag and leaves the record in its list. Taking it out would shift the records after it
// and make their entries in m_places point at the wrong messages.
MessageStore::Outcome MessageStore::remove(const QString &caller, const QJsonObject &payload) {
    QString refusal;
    const MessageRecord *found = readable(caller, payload, refusal);
    if (!found) return Outcome::refuse(refusal);
    if (found->authorId != caller) return Outcome::refuse(kForbidden);
    MessageRecord &m = *findMutable(found->id);
    // Deleting again succeeds quietly: no new modification time and no second push.
    if (m.deleted) return Outcome::ok(QJsonObject{{"success", true}});
    m.deleted = true;
    m.modifiedAt = m_clock.now();
    if (m_changed) m_changed(m);
    const QList<Push> pushes = toEveryone(m.conversationId, QStringLiteral("message.deleted"), [&](const QString &) {
        return QJsonObject{{"message_id", m.id}, {"conversation_id", m.conversationId}};
    });
    return Outcome::ok(QJsonObject{{"success", true}}, pushes);
}

// Returns one page, newest first. "after_msg_index" wins over "around_msg_index", which wins over
// "before_msg_index"; with none of them the page is the newest messages.
MessageStore::Outcome MessageStore::list(const QString &caller, const QJsonObject &payload) const {
    const QString conversationId = json::stringOr(payload, QLatin1StringView("conversation_id"));
    if (!m_conversations.canAccess(conversationId, caller)) return Outcome::refuse(kConversationNotFound);
    // Kept between 1 and kPageSize, so a limit of 0 or -5 gives one message and an oversized one
    // gives a full page.
    const qsizetype limit = std::clamp<qint64>(json::optInt(payload, QLatin1StringView("limit")).value_or(kPageSize), 1, kPageSize);
    const QList<MessageRecord> all = m_byConversation.value(conversationId);  // shared, not copied
    // Position of the first message whose index is greater than the given one, or the list size if
    // there is none. The list must ascend by index. For indexes 1, 2, 3, 5 both 3 and 4 give
    // position 3.
    const auto firstAbove = [&](qint64 index) {
        return std::upper_bound(all.cbegin(), all.cend(), index, [](qint64 i, const MessageRecord &m) { return i < indexOf(m); }) - all.cbegin();
    };
    const auto before = json::optInt(payload, QLatin1StringView("before_msg_index"));
    const auto after = json::optInt(payload, QLatin1StringView("after_msg_index"));
    const auto around = json::optInt(payload, QLatin1StringView("around_msg_index"));
    // Text that is not a date gives an invalid time, which is ignored below instead of being
    // refused.
    const auto since = payload.contains("updated_since")
                           ? std::optional(QDateTime::fromString(json::stringOr(payload, QLatin1StringView("updated_since")), Qt::ISODateWithMs))
                           : std::nullopt;
    // The pointers lead into the local list above, which outlives them here.
    QList<const MessageRecord *> picked;  // oldest first
    if (after) {
        // Changed since the time first (they are few), then what follows the index, oldest first.
        if (since && since->isValid())
            for (qsizetype i = 0; i < firstAbove(*after) && picked.size() < limit; ++i)
                if (all.at(i).modifiedAt > *since) picked.append(&all.at(i));
        // Takes whatever room the changed messages left. The loop above stops at this same
        // position, so no message is picked twice.
        for (qsizetype i = firstAbove(*after); i < all.size() && picked.size() < limit; ++i) picked.append(&all.at(i));
    } else if (around) {
        // This lies one past the wanted message. With indexes 1 to 200, a limit of 50 and an index
        // of 100, the page starts at position 75 and holds indexes 76 to 125: 25 up to and
        // including the wanted one and 25 after it.
        const qsizetype centre = firstAbove(*around);
        const qsizetype start = std::max<qsizetype>(0, centre - limit / 2);
        for (qsizetype i = start; i < all.size() && picked.size() < limit; ++i) picked.append(&all.at(i));
    } else {
        // Subtracting one makes the end the first message at or above the given index, which is
        // itself left out. With indexes from 1, a limit of 20 and before set to 50, the end is
        // position 49 and the page holds indexes 30 to 49.
        const qsizetype end = before ? firstAbove(*before - 1) : all.size();
        for (qsizetype i = std::max<qsizetype>(0, end - limit); i < end; ++i) picked.append(&all.at(i));
    }
    std::sort(picked.begin(), picked.end(), [](const MessageRecord *a, const MessageRecord *b) { return a->index > b->index; });
    QJsonArray messages;
    for (const MessageRecord *m : picked) messages.append(json(*m, caller));
    return Outcome::ok(QJsonObject{{"messages", messages}});
}

MessageStore::Outcome MessageStore::markRead(const QString &caller, const QJsonObject &payload) {
    const QString conversationId = json::stringOr(payload, QLatin1StringView("conversation_id"));
    const ConversationRecord *conversation = m_conversations.find(conversationId);
    if (!conversation) return Outcome::refuse(kConversationNotFound);
    // Read before markRead() below moves the mark; taken afterwards, the range of newly read
    // messages would be empty.
    const qint64 before = conversation->readers.value(caller).lastReadIndex;
    const qint64 index = json::optInt(payload, QLatin1StringView("msg_index")).value_or(0);
    // Permission is left to the conversation store, whose refusal is passed on unchanged.
    Outcome outcome = m_conversations.markRead(caller, conversationId, index);
    if (outcome.refused()) return outcome;
    // The senders of what was just read see their delivery marks move: each message's author is told
    // who read it, and in a channel the senders also get the reader's mark (a direct chat's peer has it).
    QStringList senders;
    const QString readAt = m_clock.now().toUTC().toString(Qt::ISODateWithMs);
    const QList<MessageRecord> all = m_byConversation.value(conversationId);
    QList<Push> toSenders;
    for (const MessageRecord &m : all) {
        // Covers just the messages this call newly passed: moving from 10 to 13 takes 11, 12 and
        // 13, without the reader's own and the deleted ones. Marking an earlier index than before
        // matches nothing.
        if (m.index <= before || m.index > index || m.authorId == caller || m.deleted) continue;
        if (!senders.contains(m.authorId)) senders.append(m.authorId);
        toSenders.append(Push{{m.authorId}, QStringLiteral("message.read"),
                              QJsonObject{{"message_id", m.id}, {"conversation_id", conversationId},
                                          {"recipient_id", caller}, {"read_at", readAt}}});
    }
    // The reader marks are copied out of outcome.pushes into a separate list, and both are joined
    // afterwards, so the list is not growing while it is being walked.
    if (!conversation->isDirect && !senders.isEmpty())
        for (const Push &p : std::as_const(outcome.pushes))
            if (p.type == QLatin1String("conversation.read")) toSenders.append(Push{senders, p.type, p.payload});
    outcome.pushes += toSenders;
    return outcome;
}

// Stores nothing. It checks that the message is readable and sends the caller a push about it.
MessageStore::Outcome MessageStore::markMentionRead(const QString &caller, const QJsonObject &payload) {
    QString refusal;
    const MessageRecord *m = readable(caller, payload, refusal);
    if (!m) return Outcome::refuse(refusal);
    return Outcome::ok(QJsonObject{{"success", true}},
                       {Push{{caller}, QStringLiteral("message.mention_read"),
                             QJsonObject{{"message_id", m->id}, {"conversation_id", m->conversationId}}}});
}

// One request both adds and removes. Starting from nothing, A gives [A], B gives [A, B], A again
// gives [B], and B again removes the reaction as a whole.
MessageStore::Outcome MessageStore::toggleReaction(const QString &caller, const QJsonObject &payload) {
    QString refusal;
    const MessageRecord *found = readable(caller, payload, refusal);
    if (!found) return Outcome::refuse(refusal);
    const QString key = json::stringOr(payload, QLatin1StringView("reaction_key"));
    if (key.isEmpty()) return Outcome::refuse(QStringLiteral("reaction_key is required"));
    MessageRecord &m = *findMutable(found->id);
    auto it = std::find_if(m.reactions.begin(), m.reactions.end(), [&](const ReactionRecord &r) { return r.key == key; });
    bool added = true;
    if (it == m.reactions.end()) {
        // The displayed value is looked up when the reaction first appears and stored with it, so
        // a later preset change does not rewrite this entry.
        m.reactions.append({key, reactionValue(m.spaceId, key), {caller}});
    } else if (it->userIds.contains(caller)) {
        added = false;
        it->userIds.removeAll(caller);
        // An entry without users must not stay behind, or it would go out as a reaction nobody
        // made. The iterator is dead after the erase and is not used again.
        if (it->userIds.isEmpty()) m.reactions.erase(it);
    } else {
        it->userIds.append(caller);
    }
    m.modifiedAt = m_clock.now();
    // Fetched once and shared by the pushes and the reply; what varies between them is the viewer.
    const wire::People people = peopleOf(m.spaceId);
    QList<Push> pushes = toEveryone(m.conversationId, QStringLiteral("message.reaction.updated"), [&](const QString &viewer) {
        return QJsonObject{{"message_id", m.id}, {"conversation_id", m.conversationId}, {"reactions", wire::reactions(m, viewer, people)}};
    });
    // The author hears about others' reactions but not their own. When a reaction is taken back,
    // added is false, so the same call covers both directions.
    if (m.authorId != caller)
        pushes += m_conversations.noteAttention(m.conversationId, m.authorId, ConversationStore::Attention::reaction, m.index, added).pushes;
    return Outcome::ok(QJsonObject{{"reactions", wire::reactions(m, caller, people)}}, pushes);
}

MessageStore::Outcome MessageStore::votePoll(const QString &caller, const QJsonObject &payload) {
    QString refusal;
    const MessageRecord *found = readable(caller, payload, refusal);
    // One test covers three cases: an unreadable message passes on the refusal from readable(),
    // while a deleted one or one without a poll is answered with "poll not found".
    if (!found || found->deleted || !found->poll) return Outcome::refuse(found ? QStringLiteral("poll not found") : refusal);
    if (found->poll->closed) return Outcome::refuse(QStringLiteral("poll is closed"));
    const QString optionId = json::stringOr(payload, QLatin1StringView("option_id"));
    const auto &options = found->poll->options;
    if (std::none_of(options.cbegin(), options.cend(), [&](const PollRecord::Option &o) { return o.id == optionId; }))
        return Outcome::refuse(QStringLiteral("option not found"));
    MessageRecord &m = *findMutable(found->id);
    // Votes are keyed by member, so voting again replaces the earlier choice: "a" followed by "b"
    // leaves only "b" counted.
    m.poll->votes.insert(caller, optionId);
    return pollChanged(m, caller);
}

MessageStore::Outcome MessageStore::unvotePoll(const QString &caller, const QJsonObject &payload) {
    QString refusal;
    const MessageRecord *found = readable(caller, payload, refusal);
    if (!found || found->deleted || !found->poll) return Outcome::refuse(found ? QStringLiteral("poll not found") : refusal);
    if (found->poll->closed) return Outcome::refuse(QStringLiteral("poll is closed"));
    MessageRecord &m = *findMutable(found->id);
    // Removing a vote that was not cast changes nothing, yet the update is still sent and the
    // caller gets the current poll.
    m.poll->votes.remove(caller);
    return pollChanged(m, caller);
}

MessageStore::Outcome MessageStore::pollChanged(const MessageRecord &m, const QString &voter) {
    // One payload for everyone: the counts, and the vote of the member who voted, named by
    // "user_id", which a reader takes as their own only when it names them.
    const QJsonObject told = wire::poll(m, voter);
    // A copy, because "user_id" goes into the pushes while the reply to the voter carries the poll
    // without it.
    QJsonObject update = told;
    update.insert("user_id", voter);
    const QList<Push> pushes =
        toEveryone(m.conversationId, QStringLiteral("message.poll.updated"), [&](const QString &) { return update; });
    return Outcome::ok(QJsonObject{{"poll", told}}, pushes);
}

MessageStore::Outcome MessageStore::reactions(const QString &caller, const QJsonObject &payload) const {
    QString refusal;
    const MessageRecord *m = readable(caller, payload, refusal);
    if (!m) return Outcome::refuse(refusal);
    return Outcome::ok(QJsonObject{{"reactions", wire::reactions(*m, caller, peopleOf(m->spaceId))}});
}

MessageStore::Outcome MessageStore::reactionsBatch(const QString &caller, const QJsonObject &payload) const {
    const QString conversationId = json::stringOr(payload, QLatin1StringView("conversation_id"));
    if (!m_conversations.canAccess(conversationId, caller)) return Outcome::refuse(kConversationNotFound);
    QJsonArray items;
    for (const QJsonValue &id : json::arrayOr(payload, QLatin1StringView("message_ids"))) {
        const MessageRecord *m = find(id.toString());
        // Access was checked for the named conversation alone, so a message from another one must
        // be skipped. Unknown ids are dropped as well, and the result can be shorter than the
        // request; match items by message_id, not by position.
        if (!m || m->conversationId != conversationId) continue;
        items.append(QJsonObject{{"message_id", m->id},
                                 {"reactions", wire::reactions(*m, caller, peopleOf(m->spaceId))}});
    }
    return Outcome::ok(QJsonObject{{"items", items}});
}

MessageStore::Outcome MessageStore::presets(const QString &caller, const QJsonObject &payload) const {
    const QString spaceId = json::stringOr(payload, QLatin1StringView("space_id"));
    if (!m_spaces.isMember(spaceId, caller)) return Outcome::refuse(kMessageSpaceNotFound);
    QJsonArray out;
    // Lists what the space itself has set. The service's own set is not mixed in, although
    // reactionValue() falls back on it.
    for (const ReactionPresetRecord &p : m_presets.value(spaceId)) out.append(wire::reactionPreset(p));
    return Outcome::ok(QJsonObject{{"presets", out}});
}

MessageStore::Outcome MessageStore::upsertPreset(const QString &caller, const QJsonObject &payload) {
    const QString spaceId = json::stringOr(payload, QLatin1StringView("space_id"));
    if (!m_spaces.isMember(spaceId, caller)) return Outcome::refuse(kMessageSpaceNotFound);
    // A space's quick reactions are its owner's and administrators' to choose.
    const std::optional<QJsonObject> member = m_spaces.memberJsonOf(spaceId, caller);
    // A caller whose membership cannot be read gets an empty role and is refused below.
    const QString role = member ? json::stringOr(*member, QLatin1StringView("role")) : QString();
    if (role != QLatin1StringView("owner") && role != QLatin1StringView("admin"))
        return Outcome::refuse(QStringLiteral("permission denied"));
    // A missing preset becomes an empty object, which the check for key and value then refuses.
    const QJsonObject preset = json::optObject(payload, QLatin1StringView("preset")).value_or(QJsonObject());
    ReactionPresetRecord p{json::stringOr(preset, QLatin1StringView("reaction_key")), json::stringOr(preset, QLatin1StringView("reaction_value")),
                           json::stringOr(preset, QLatin1StringView("label")), false,
                           json::boolOr(preset, QLatin1StringView("is_active"), true)};
    if (p.key.isEmpty() || p.value.isEmpty()) return Outcome::refuse(QStringLiteral("reaction_key and reaction_value are required"));
    // Creates the space's list if it has none. It comes after all the checks, so a refused request
    // leaves no empty list behind.
    QList<ReactionPresetRecord> &list = m_presets[spaceId];
    // A key occurs once per space: a known one is replaced in place and keeps its position. The
    // replacement is whole, so a label left out of the request is not carried over from the old
    // entry.
    auto it = std::find_if(list.begin(), list.end(), [&](const ReactionPresetRecord &r) { return r.key == p.key; });
    if (it == list.end()) {
        list.append(p);
    } else {
        p.isDefault = it->isDefault;  // the default mark is the service's, not the caller's
        *it = p;
    }
    // Unlike message pushes, these go to all members of the space and name just the space. A
    // client has to ask for the presets to see the new set.
    QList<Push> pushes;
    for (const QString &userId : m_spaces.memberIdsOf(spaceId))
        pushes.append(Push{{userId}, QStringLiteral("message.reaction.presets.updated"), QJsonObject{{"space_id", spaceId}}});
    return Outcome::ok(QJsonObject{{"preset", wire::reactionPreset(p)}}, pushes);
}

MessageStore::Outcome MessageStore::searchMentions(const QString &caller, const QJsonObject &payload) const {
    const QString spaceId = json::stringOr(payload, QLatin1StringView("space_id"));
    if (!m_spaces.isMember(spaceId, caller)) return Outcome::refuse(kMessageSpaceNotFound);
    // Without a usable conversation id the whole space is searched; with one, only members who can
    // access that conversation are offered.
    const QString conversationId = payload.value("conversation_id").isString() ? payload.value("conversation_id").toString() : QString();
    const QString query = json::stringOr(payload, QLatin1StringView("query")).trimmed().toLower();
    const qsizetype limit = std::clamp<qint64>(json::optInt(payload, QLatin1StringView("limit")).value_or(kMentionLimit), 1, kMentionLimit);
    QJsonArray targets;
    // The group targets come ahead of people and are matched by prefix, so "h" offers "here". An
    // empty query matches both, and every eligible member as well.
    for (const char *special : {"here", "all"})
        if (QString::fromLatin1(special).startsWith(query)) targets.append(wire::mentionTarget("special", special, special, special, {}));
    for (const QString &userId : m_spaces.memberIdsOf(spaceId)) {
        // Checked before adding, so members do not exceed the limit. The two group targets are
        // added without this check, which is why a limit of 1 still needs the trimming at the end.
        if (targets.size() >= limit) break;
        if (!conversationId.isEmpty() && !m_conversations.canAccess(conversationId, userId)) continue;
        const DevUser *user = m_accounts.user(userId);
        // Members without an account are left out, as are those who deleted theirs.
        if (!user || user->deleted) continue;
        const QString display = (user->firstName + QLatin1Char(' ') + user->lastName).trimmed();
        // The username must begin with the query, but the display name may contain it anywhere. So
        // "ann" finds the username "anna", and finds "joanna" only through a display name such as
        // "Joanna Smith".
        if (!user->username.toLower().startsWith(query) && !display.toLower().contains(query)) continue;
        targets.append(wire::mentionTarget("user", userId, user->username, display.isEmpty() ? user->username : display, user->avatarUrl));
    }
    while (targets.size() > limit) targets.removeLast();
    return Outcome::ok(QJsonObject{{"targets", targets}});
}

// --- what the conversation store borrows ----------------------------------------------------------------

QJsonArray MessageStore::messagesAfter(const QString &conversationId, const QDateTime &after, const QString &viewerId) const {
    QJsonArray out;
    const QList<MessageRecord> all = m_byConversation.value(conversationId);
    // Goes by modification time and not by index, so old messages that were edited or deleted
    // since are included. It walks from the newest and stops at a full page; the result is newest
    // first.
    for (auto it = all.crbegin(); it != all.crend() && out.size() < kPageSize; ++it)
        if (it->modifiedAt > after) out.append(json(*it, viewerId));
    return out;
}

QJsonArray MessageStore::messagesBefore(const QString &messageId, int count, const QString &viewerId) const {
    const MessageRecord *m = find(messageId);
    if (!m || count <= 0) return {};
    // In a const method operator[] returns a temporary copy that shares its data. The reference
    // keeps it alive to the end of the method, and the pointers collected below depend on that.
    const QList<MessageRecord> &all = m_byConversation[m->conversationId];
    QList<const MessageRecord *> earlier;
    // Walks back from the newest but prepends, so the result is oldest first. Deleted messages do
    // not use up the count: asking for 3 gives three visible ones if there are that many.
    for (auto it = all.crbegin(); it != all.crend() && earlier.size() < count; ++it)
        if (it->index < m->index && !it->deleted) earlier.prepend(&*it);
    QJsonArray out;
    for (const MessageRecord *e : earlier) out.append(json(*e, viewerId));
    return out;
}

// Makes no access check; viewerId merely shapes the output.
std::optional<QJsonObject> MessageStore::messageJson(const QString &messageId, const QString &viewerId) const {
    const MessageRecord *m = find(messageId);
    if (!m) return std::nullopt;
    return json(*m, viewerId);
}

// --- seeding --------------------------------------------------------------------------------------

const MessageRecord *MessageStore::seedRootInHistory(const ConversationRecord &thread, const QString &text) {
    // A thread is started on a message already in its parent: a plain one (no quote, file or mention)
    // some way back, each further thread of the parent further back, so the roots sit in the
    // history in time order.
    QList<MessageRecord> &parent = m_byConversation[thread.parentId];
    qsizetype rootsBefore = 0;
    // Existing roots are counted so that each new thread starts its search further back.
    // std::as_const keeps the loop from detaching the list.
    for (const MessageRecord &m : std::as_const(parent)) rootsBefore += m_conversations.threadOfRoot(m.id) != nullptr;
    // Up to 20 messages apart, closer in a short history, so a few threads fit in any parent.
    const qsizetype spacing = std::clamp<qsizetype>(parent.size() / 4, 1, 20);
    // With 40 messages the first thread starts looking at position 29 and the second at 19, moving
    // back from there until a plain message turns up. In a short parent the start can be negative;
    // the loop then does not run and seed() makes a root itself.
    for (qsizetype i = parent.size() - 1 - spacing * (rootsBefore + 1); i >= 0; --i) {
        MessageRecord &m = parent[i];
        if (m.deleted || !m.parentMessageId.isEmpty() || !m.attachments.isEmpty() || !m.mentionDetails.isEmpty() ||
            m_conversations.threadOfRoot(m.id))
            continue;
        // The message takes the id the thread knows its root by; quotes of it follow.
        const QString oldId = m.id;
        for (MessageRecord &later : parent)
            if (later.parentMessageId == oldId) later.parentMessageId = thread.rootMessageId;
        // The record stays where it is and merely changes its id, so its place is carried over to
        // the new key and the old key disappears.
        m_places.insert(thread.rootMessageId, m_places.take(oldId));
        m.id = thread.rootMessageId;
        // Only the id and text change. Author, index and time stay, which keeps the history in
        // order.
        m.text = text;
        return &m;
    }
    return nullptr;
}

void MessageStore::seed(const ConversationRecord &conversation, const QString &demoUserId) {
    // The demo user and a dozen of the others who can see it (the seeded people have no account,
    // so they are not in its audience).
    QStringList people{demoUserId};
    for (const QString &userId : m_spaces.memberIdsOf(conversation.spaceId)) {
        if (people.size() >= 12) break;
        if (userId != demoUserId && m_conversations.canAccess(conversation.id, userId)) people.append(userId);
    }
    // Only a channel seeded while the store is still empty gets the large history, so the order in
    // which conversations are seeded matters.
    const bool big = !conversation.isThread() && !conversation.isDirect && m_byConversation.isEmpty();
    const int count = conversation.isThread() ? 12 : big ? m_largeSeedCount : 40;
    // One minute per message, which puts the last one a minute before now.
    QDateTime start = m_clock.now().addSecs(-60 * count);
    static const char *const lines[] = {
        "Доброе утро! Кто сегодня на созвоне?", "Выложил **черновик** в общую папку, посмотрите.",
        "Согласен, давайте так и сделаем.", "А что с `release/2.4`? Сборка опять упала.",
        "Посмотрю после обеда.", "> Выложил черновик\nСпасибо, уже читаю.", "Кто-нибудь знает, где лежат логи за вчера?",
        "Отличная работа! 🎉",
    };
    qint64 stepMs = 60'000;
    if (conversation.isThread() && !conversation.rootMessageId.isEmpty() && !find(conversation.rootMessageId)) {
        const QString rootText = QStringLiteral("Обсудим это в треде: %1").arg(conversation.name);
        const MessageRecord *root = seedRootInHistory(conversation, rootText);
        if (!root) {
            // No message of the parent fits: the root is the parent's newest message.
            const QList<MessageRecord> &parent = m_byConversation[conversation.parentId];
            MessageRecord newRoot;
            newRoot.id = conversation.rootMessageId;
            newRoot.conversationId = conversation.parentId;
            newRoot.spaceId = conversation.spaceId;
            // The second person, or the demo user when there is nobody else.
            newRoot.authorId = people.value(1 % people.size());
            newRoot.text = rootText;
            // A second after the parent's newest message, so time ascends along with the index. In
            // an empty parent the root goes a minute before the planned start.
            newRoot.sentAt = newRoot.modifiedAt = parent.isEmpty() ? start.addSecs(-60) : parent.last().sentAt.addSecs(1);
            newRoot.index = m_conversations.addMessage(conversation.parentId, newRoot.authorId);
            root = &append(std::move(newRoot));
        }
        // The replies follow the root, a minute apart where there is room before now, closer where not.
        stepMs = std::clamp<qint64>(root->sentAt.msecsTo(m_clock.now()) / (count + 1), 1, 60'000);
        // The gap to now is split into count + 1 steps, so the last reply falls short of now. For
        // 12 replies, a root 6.5 minutes old gives steps of 30 seconds, while one 26 minutes old
        // would give two minutes and is held to one.
        start = root->sentAt.addMSecs(stepMs);
    }
    for (int i = 0; i < count; ++i) {
        MessageRecord m;
        m.id = newId();
        m.conversationId = conversation.id;
        m.spaceId = conversation.spaceId;
        // Fixed arithmetic instead of chance, so the same people give the same history. With 12
        // people the authors run 3, 10, 5, 0, 7 and so on, passing through all twelve before
        // repeating.
        m.authorId = people.at((i * 7 + 3) % people.size());
        m.text = QString::fromUtf8(lines[i % std::size(lines)]);
        m.sentAt = m.modifiedAt = start.addMSecs(stepMs * i);
        QStringList mentionedUsers;
        // Falls on messages 5, 34, 63 and so on, and needs a second person to mention.
        if (i % 29 == 5 && people.size() > 1) {
            const QString target = people.at((i + 1) % people.size());
            const wire::MessageAuthor who = person(target, conversation.spaceId);
            m.text = QStringLiteral("@%1 глянь, пожалуйста").arg(who.username);
            m.mentionDetails.append(QJsonObject{{"type", "user"}, {"target_id", target}, {"display_name", "@" + who.username}});
            mentionedUsers.append(target);
        }
        // Falls on messages 11, 48, 85 and so on, so a thread of 12 gets one file, on its last
        // reply.
        if (i % 37 == 11) {
            m.attachments.append(QJsonObject{{"file_id", QStringLiteral("seed_file_%1_%2").arg(conversation.id).arg(i)},
                                             {"file_name", QStringLiteral("отчёт-%1.pdf").arg(i)},
                                             {"mime_type", "application/pdf"},
                                             {"file_size", 48213 + i},
                                             {"file_type", "document"},
                                             {"status", "ready"}});
        }
        const QList<MessageRecord> &existing = m_byConversation[conversation.id];  // no copy: it grows below
        // Quotes one of the last five messages. At i = 7 with seven messages stored, 7 % 5 is 2
        // and the quoted position is 4. Taking the smaller of five and the size keeps the position
        // from going below zero in a short list.
        if (i % 13 == 7 && !existing.isEmpty())
            m.parentMessageId = existing.at(existing.size() - 1 - (i % std::min<qsizetype>(5, existing.size()))).id;
        if (i % 11 == 3) {
            // Given by the first three people, or fewer if there are not that many. This falls on
            // messages 3, 14, 25 and 36, and every second of them also gets a "fire" from the last
            // person.
            m.reactions.append({"thumbs_up", reactionValue(m.spaceId, "thumbs_up"), people.mid(0, std::min<qsizetype>(3, people.size()))});
            if (i % 22 == 3) m.reactions.append({"fire", reactionValue(m.spaceId, "fire"), {people.last()}});
        }
        // The mentioned users are passed along as in send(), so seeded mentions reach the
        // conversation store the same way as real ones.
        m.index = m_conversations.addMessage(conversation.id, m.authorId, mentionedUsers, false);
        append(std::move(m));
    }
}

} // namespace vintorra::devservice
