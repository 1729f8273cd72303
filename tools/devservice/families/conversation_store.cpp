/*
 * Keeps conversations and threads in memory and answers requests on them with an Outcome: a
 * refusal text, or a result plus the pushes to send. Records live in m_records by id, m_order
 * gives their listing order, and m_threadByRoot leads from a root message to its thread; add and
 * remove keep the three in step. A request first resolves what the caller can see through canSee,
 * then checks rights and input, and changes state only after the last refusal. Changes that anyone
 * can see also move updatedAt, which sync pages by. Message counters and read marks come in
 * through addMessage, markRead and noteAttention.
 */
#include "families/conversation_store.h"

#include "wire/conversation_wire.h"

#include "core/utils/clock.h"
#include "core/utils/date_time_parser.h"
#include "core/utils/json_reader.h"

#include <QSet>

#include <algorithm>

namespace vintorra::devservice {

namespace {

using json::boolOr;
using json::intOr;
using json::optString;
using json::stringList;
using json::stringOr;

// The not-found texts also answer for things that exist but are hidden from the caller, so a
// refusal does not reveal them. kDenied is used once the caller is known to see the conversation
// or to belong to the space.
const QString kDenied = QStringLiteral("permission denied");
const QString kNotFound = QStringLiteral("conversation not found");
const QString kThreadNotFound = QStringLiteral("thread not found");
const QString kSpaceNotFound = QStringLiteral("space not found");

QString text(const QJsonObject &payload, const char *key) { return stringOr(payload, QLatin1StringView(key)); }

// Ids in their first order, each once, empty ones dropped.
QStringList uniqueIds(const QStringList &ids) {
    // Ids are compared and returned in trimmed form: " a", "b", "a" and "" become "a", "b".
    // Callers store this result, so later contains() tests need no trimming.
    QStringList out;
    QSet<QString> seen;
    for (const QString &id : ids) {
        const QString trimmed = id.trimmed();
        if (trimmed.isEmpty() || seen.contains(trimmed)) continue;
        seen.insert(trimmed);
        out.append(trimmed);
    }
    return out;
}

// Keeps the order of a, and repeats in it too, since only b is turned into a set. manageAccess
// runs it both ways on two audiences to learn who gained and who lost sight of a conversation.
QStringList minus(const QStringList &a, const QStringList &b) {
    const QSet<QString> drop(b.cbegin(), b.cend());
    QStringList out;
    for (const QString &id : a)
        if (!drop.contains(id)) out.append(id);
    return out;
}

} // namespace

ConversationStore::ConversationStore(SpaceStore &spaces, AccountStore &accounts, Clock &clock)
    : m_spaces(spaces), m_accounts(accounts), m_clock(clock) {}

// --- lookups ------------------------------------------------------------------------------------

const ConversationRecord *ConversationStore::find(const QString &conversationId) const {
    // The returned pointer leads into m_records itself, so it is good only while the record stays
    // there. Code that removes records has to copy what it still needs first.
    const auto it = m_records.constFind(conversationId);
    return it == m_records.constEnd() ? nullptr : &*it;
}

ConversationRecord *ConversationStore::findMutable(const QString &id) {
    const auto it = m_records.find(id);
    return it == m_records.end() ? nullptr : &*it;
}

// The single rule for visibility, on which lists, audiences and requests rest. Creatorship plays
// no part in it: a creator who is in neither memberIds nor a listed tag does not see a private
// conversation.
bool ConversationStore::canSee(const Record &record, const QString &userId) const {
    // Space membership comes first, so a person who left the space loses access even if memberIds
    // still names them.
    if (!m_spaces.isMember(record.spaceId, userId)) return false;
    // A thread is exactly as visible as its parent, whatever its own memberIds and isPublic say.
    // If the parent is gone, nobody sees it. The recursion ends after one step because
    // threadCreate and openCallThread refuse a thread as parent.
    if (record.isThread()) {
        const Record *parent = find(record.parentId);
        return parent && canSee(*parent, userId);
    }
    // A direct chat is open to its two participants only: the public flag is ignored for it here,
    // and the return below keeps tags from widening it.
    if (record.isPublic && !record.isDirect) return true;
    if (record.memberIds.contains(userId)) return true;
    if (record.isDirect) return false;
    for (const QString &tagId : record.tagIds)
        if (m_spaces.tagHolderIds(record.spaceId, tagId).contains(userId)) return true;
    return false;
}

bool ConversationStore::canAccess(const QString &conversationId, const QString &userId) const {
    const Record *record = find(conversationId);
    return record && canSee(*record, userId);
}

// Starts from connectableMemberIds, not from all members, and keeps those who can see the record.
// The result is the recipient list for pushes; members() builds its list in another way because it
// answers who belongs, not who is to be sent a frame.
QStringList ConversationStore::audienceOf(const Record &record) const {
    QStringList out;
    for (const QString &userId : m_spaces.connectableMemberIds(record.spaceId))
        if (canSee(record, userId)) out.append(userId);
    return out;
}

// An unknown id gives an empty audience, so a push addressed with it reaches no one.
QStringList ConversationStore::audience(const QString &conversationId) const {
    const Record *record = find(conversationId);
    return record ? audienceOf(*record) : QStringList();
}

// Goes from message to thread id and then to the record, so an index entry without a record also
// ends in nullptr. An empty root id finds nothing, because add does not index it.
const ConversationRecord *ConversationStore::threadOfRoot(const QString &rootMessageId) const {
    const auto it = m_threadByRoot.constFind(rootMessageId);
    return it == m_threadByRoot.constEnd() ? nullptr : find(*it);
}

// The common first step of requests that name a conversation. refusal is written only when nullptr
// is returned, and tells a missing id apart from one that is unknown or hidden. The pointer is
// const, so a method that goes on to change the record fetches it again with findMutable.
const ConversationRecord *ConversationStore::visible(const QString &caller, const QString &id, QString &refusal) const {
    const Record *record = id.isEmpty() ? nullptr : find(id);
    if (!record || !canSee(*record, caller)) {
        refusal = id.isEmpty() ? QStringLiteral("conversation_id is required") : kNotFound;
        return nullptr;
    }
    return record;
}

bool ConversationStore::holds(const QString &spaceId, const QString &userId, const char *permission) const {
    return m_spaces.permissionsOf(spaceId, userId).contains(QLatin1String(permission));
}

// All prefixes share one counter, so the number alone is already unique within the store. With the
// counter at 42, "dm" gives "dm-000042" and the next "conv" gives "conv-000043"; six digits are a
// minimum width, not a limit.
QString ConversationStore::newId(const char *prefix) {
    return QStringLiteral("%1-%2").arg(QLatin1StringView(prefix)).arg(m_nextId++, 6, 10, QLatin1Char('0'));
}

// The one way into the store, for requests and seeding alike. The caller sets the id beforehand.
// The returned reference is to the stored record, as the argument has been moved from.
ConversationRecord &ConversationStore::add(Record record) {
    // A creation time set by the caller is kept, which lets demo conversations look old. updatedAt
    // is the present moment in either case, so a sync from an earlier time reports even a
    // backdated conversation as changed.
    if (record.createdAt.isNull()) record.createdAt = m_clock.now();
    record.updatedAt = m_clock.now();
    // The id is copied out because the record is moved into the map below while its key is still
    // needed.
    const QString id = record.id;
    if (record.isThread() && !record.rootMessageId.isEmpty()) m_threadByRoot.insert(record.rootMessageId, id);
    m_order.append(id);
    return *m_records.insert(id, std::move(record));
}

// Called for changes that anyone can see, such as names, access and messages. Read marks,
// attention counters and pins leave updatedAt alone, so they do not make sync send the
// conversation again.
void ConversationStore::touch(Record &record) { record.updatedAt = m_clock.now(); }

// Picks the participant who is not the viewer. If the space has no member data for that person,
// the companion is written from the id and an empty object, so the chat still appears in the list.
QJsonObject ConversationStore::companionOf(const Record &chat, const QString &viewer) const {
    QString peer;
    for (const QString &id : chat.memberIds)
        if (id != viewer) peer = id;
    return wire::companion(peer, m_spaces.memberJsonOf(chat.spaceId, peer).value_or(QJsonObject{}));
}

// The parent's name goes along so that a thread can be shown outside its conversation. It is empty
// when the parent is a direct chat, which has no name.
QJsonObject ConversationStore::threadInfo(const Record &thread, const QString &viewer) const {
    const Record *parent = find(thread.parentId);
    return wire::threadSummary(thread, thread.readers.value(viewer), parent ? parent->name : QString());
}

// Makes one push per person instead of one for the group, because the frame carries that person's
// own read mark and counters.
QList<ConversationStore::Push> ConversationStore::createdFor(const Record &record, const QStringList &userIds) const {
    QList<Push> pushes;
    for (const QString &userId : userIds)
        pushes.append(Push{{userId}, QStringLiteral("conversation.created"),
                           wire::conversation(record, record.readers.value(userId))});
    return pushes;
}

// --- requests -----------------------------------------------------------------------------------

ConversationStore::Outcome ConversationStore::list(const QString &caller, const QJsonObject &payload) const {
    const QString spaceId = text(payload, "space_id");
    if (!m_spaces.isMember(spaceId, caller)) return Outcome::refuse(kSpaceNotFound);
    QStringList types = stringList(payload, QLatin1StringView("types"));
    // Without types the answer covers chats, channels and voice channels. Naming "thread" brings
    // nothing, since threads and direct chats are dropped below before types is looked at.
    if (types.isEmpty()) types = {QStringLiteral("chat"), QStringLiteral("channel"), QStringLiteral("voice")};
    QJsonArray out;
    for (const QString &id : m_order) {
        const Record &record = at(id);
        if (record.spaceId != spaceId || record.isDirect || record.isThread() || !types.contains(record.type)) continue;
        if (canSee(record, caller)) out.append(wire::conversation(record, record.readers.value(caller)));
    }
    return Outcome::ok({{"conversations", out}});
}

ConversationStore::Outcome ConversationStore::directList(const QString &caller, const QJsonObject &payload) const {
    const QString spaceId = text(payload, "space_id");
    if (!m_spaces.isMember(spaceId, caller)) return Outcome::refuse(kSpaceNotFound);
    QJsonArray out;
    for (const QString &id : m_order) {
        const Record &record = at(id);
        // Participation is tested on memberIds directly: for a direct chat this is all canSee
        // would add, as membership in the space was checked above.
        if (record.spaceId != spaceId || !record.isDirect || !record.memberIds.contains(caller)) continue;
        out.append(wire::directChat(record, record.readers.value(caller), companionOf(record, caller)));
    }
    return Outcome::ok({{"chats", out}});
}

// Validation is shared up to the record, then splits in two. A direct chat needs neither a name
// nor the space:create_chat permission; any other conversation needs both. In each branch the id
// is drawn after the last refusal, so a refused request uses up no number.
ConversationStore::Outcome ConversationStore::create(const QString &caller, const QJsonObject &payload) {
    const QString spaceId = text(payload, "space_id");
    if (!m_spaces.isMember(spaceId, caller)) return Outcome::refuse(kSpaceNotFound);
    const QString type = text(payload, "type").toLower();
    if (!type.isEmpty() && type != QLatin1String("chat") && type != QLatin1String("channel") &&
        type != QLatin1String("voice"))
        return Outcome::refuse(QStringLiteral("invalid conversation type"));
    const QStringList memberIds = uniqueIds(stringList(payload, QLatin1StringView("member_ids")));
    const QStringList tagIds = uniqueIds(stringList(payload, QLatin1StringView("tag_ids")));
    for (const QString &id : memberIds)
        if (!m_spaces.isMember(spaceId, id)) return Outcome::refuse(QStringLiteral("member is not in this space"));

    Record record;
    record.spaceId = spaceId;
    record.creatorId = caller;
    record.type = type.isEmpty() ? QStringLiteral("chat") : type;

    if (boolOr(payload, QLatin1StringView("is_direct"))) {
        // The caller may or may not be listed among the members. With caller "u1", both "u2" and
        // "u1, u2" leave one peer, while "u1" alone leaves none and is refused.
        const QStringList peers = minus(memberIds, {caller});
        if (peers.size() != 1) return Outcome::refuse(QStringLiteral("direct conversation requires exactly one peer"));
        if (!tagIds.isEmpty()) return Outcome::refuse(QStringLiteral("tags are only supported for private conversations"));
        // One direct chat per pair and space: asking again answers the existing one.
        for (const QString &id : std::as_const(m_order)) {
            // Both participants have to match, in whatever order they were stored. The existing
            // chat is returned without pushes, since nothing new came into being.
            const Record &existing = at(id);
            if (existing.isDirect && existing.spaceId == spaceId && existing.memberIds.contains(caller) &&
                existing.memberIds.contains(peers.first()))
                return Outcome::ok(wire::conversation(existing, existing.readers.value(caller)));
        }
        record.id = newId("dm");
        // Overrides the type that was asked for, so a direct chat is a "chat" even if the payload
        // said "voice".
        record.type = QStringLiteral("chat");
        record.isDirect = true;
        record.memberIds = {caller, peers.first()};
        const Record &added = add(std::move(record));
        return Outcome::ok(wire::conversation(added, {}), createdFor(added, audienceOf(added)));
    }

    const QString name = text(payload, "name");
    if (name.trimmed().isEmpty()) return Outcome::refuse(QStringLiteral("name is required"));
    // QString::size counts UTF-16 units, so a character outside the basic plane, such as most
    // emoji, takes two of the allowed length.
    if (name.size() > kMaxNameLength) return Outcome::refuse(QStringLiteral("name is too long"));
    if (!holds(spaceId, caller, "space:create_chat")) return Outcome::refuse(kDenied);
    record.isPublic = boolOr(payload, QLatin1StringView("is_public"));
    // A public conversation is visible to the whole space, so tags would have no effect on it; the
    // request is refused instead of dropping them silently.
    if (record.isPublic && !tagIds.isEmpty())
        return Outcome::refuse(QStringLiteral("tags are only supported for private conversations"));
    for (const QString &tagId : tagIds)
        if (!m_spaces.hasTag(spaceId, tagId)) return Outcome::refuse(QStringLiteral("tag does not belong to the specified space"));
    record.id = newId("conv");
    record.name = name;
    // The caller is put first unless already listed. Without this the creator of a private
    // conversation would not see it, because canSee does not look at creatorId.
    record.memberIds = memberIds.contains(caller) ? memberIds : QStringList{caller} + memberIds;
    record.tagIds = tagIds;
    const Record &added = add(std::move(record));
    return Outcome::ok(wire::conversation(added, {}), createdFor(added, audienceOf(added)));
}

ConversationStore::Outcome ConversationStore::update(const QString &caller, const QJsonObject &payload) {
    QString refusal;
    const Record *found = visible(caller, text(payload, "conversation_id"), refusal);
    if (!found) return Outcome::refuse(refusal);
    // Direct chats have no name to change, and threads are renamed through threadUpdateTitle,
    // which sends its own kind of push.
    if (found->isDirect || found->isThread()) return Outcome::refuse(kDenied);
    // The creator may rename without the permission; others need it. remove and manageAccess
    // follow the same pattern with their own permission names.
    if (found->creatorId != caller && !holds(found->spaceId, caller, "space:rename_chat")) return Outcome::refuse(kDenied);
    // Trimming comes before both checks, so spaces alone count as empty and outer spaces do not
    // use up the length.
    const QString name = text(payload, "new_name").trimmed();
    if (name.isEmpty()) return Outcome::refuse(QStringLiteral("name is required"));
    if (name.size() > kMaxNameLength) return Outcome::refuse(QStringLiteral("name is too long"));
    Record &record = *findMutable(found->id);
    record.name = name;
    touch(record);
    return Outcome::ok(wire::conversation(record, record.readers.value(caller)),
                       {Push{audienceOf(record), QStringLiteral("conversation.updated"),
                             QJsonObject{{"conversation_id", record.id}, {"space_id", record.spaceId}, {"name", name}}}});
}

ConversationStore::Outcome ConversationStore::remove(const QString &caller, const QJsonObject &payload) {
    QString refusal;
    const Record *found = visible(caller, text(payload, "conversation_id"), refusal);
    if (!found) return Outcome::refuse(refusal);
    if (found->isDirect) return Outcome::refuse(kDenied);
    if (found->creatorId != caller && !holds(found->spaceId, caller, "space:delete_chat")) return Outcome::refuse(kDenied);
    // id, spaceId and the audience are taken now, because found points into m_records and is dead
    // once the record is taken out. The audience could not be worked out later either: canSee
    // needs the record.
    const QString id = found->id;
    const QString spaceId = found->spaceId;
    const QStringList audience = audienceOf(*found);
    const QDateTime now = m_clock.now();

    // A conversation goes with its threads.
    QStringList gone{id};
    // Ids are gathered first and removed in a second loop, so m_order does not change while it is
    // walked. When the request names a thread, no record has it as parent and only the thread
    // itself goes.
    for (const QString &other : std::as_const(m_order))
        if (at(other).parentId == id) gone.append(other);
    QJsonArray deleted;
    for (const QString &goneId : std::as_const(gone)) {
        const Record record = m_records.take(goneId);
        deleted.append(wire::deletedConversation(record, now));
        // For anything but a thread the root id is empty. As add does not index empty roots, this
        // then removes nothing.
        m_threadByRoot.remove(record.rootMessageId);
        m_order.removeAll(goneId);
    }
    // The answer lists each deleted record, threads included, while the push names only the
    // conversation asked for.
    return Outcome::ok({{"deleted_conversations", deleted}},
                       {Push{audience, QStringLiteral("conversation.deleted"),
                             QJsonObject{{"conversation_id", id}, {"space_id", spaceId}}}});
}

ConversationStore::Outcome ConversationStore::members(const QString &caller, const QJsonObject &payload) const {
    QString refusal;
    const Record *record = visible(caller, text(payload, "conversation_id"), refusal);
    if (!record) return Outcome::refuse(refusal);
    // A thread answers with its parent's people, since access follows the parent. The "owner"
    // below is then the parent's creator, not the one who started the thread, and call guests are
    // looked up by the parent's id too.
    const Record &scope = record->isThread() && find(record->parentId) ? *find(record->parentId) : *record;
    QStringList ids;
    if (scope.isPublic && !scope.isDirect) {
        ids = m_spaces.memberIdsOf(scope.spaceId);
    } else {
        ids = scope.memberIds;
        for (const QString &tagId : scope.tagIds) ids += m_spaces.tagHolderIds(scope.spaceId, tagId);
        // Someone may be listed by name and also hold one or more of the tags; they still appear
        // once, at their first place, so named members come before those who are in through a tag.
        ids = uniqueIds(ids);
    }
    QJsonArray out;
    for (const QString &userId : std::as_const(ids)) {
        const auto member = m_spaces.memberJsonOf(scope.spaceId, userId);
        // Ids without member data in the space are left out of the answer, although they may still
        // stand in memberIds.
        if (!member) continue;
        const QString role = userId == scope.creatorId ? QStringLiteral("owner") : QStringLiteral("member");
        out.append(wire::conversationMember(*member, role, scope.spaceId));
    }
    // Guests a call of the conversation admitted take part in it while they are there.
    if (m_callGuests)
        for (const QJsonValue &guest : m_callGuests(scope.id)) out.append(guest);
    return Outcome::ok({{"members", out}});
}

// Adds or removes one user or one tag on a private conversation. Who gets a push is worked out
// from the audience before and after, not from the subject, because one tag can stand for many
// people and one person can have several ways in.
ConversationStore::Outcome ConversationStore::manageAccess(const QString &caller, const QJsonObject &payload) {
    QString refusal;
    const Record *found = visible(caller, text(payload, "conversation_id"), refusal);
    if (!found) return Outcome::refuse(refusal);
    const QString action = text(payload, "action");
    const QString subjectType = text(payload, "subject_type");
    const QString subjectId = text(payload, "subject_id");
    if (action != QLatin1String("ADD") && action != QLatin1String("REMOVE")) return Outcome::refuse(QStringLiteral("invalid action"));
    if (subjectType != QLatin1String("user") && subjectType != QLatin1String("tag"))
        return Outcome::refuse(QStringLiteral("invalid subject_type"));
    if (subjectId.isEmpty()) return Outcome::refuse(QStringLiteral("subject_id is required"));
    if (found->isPublic || found->isDirect || found->isThread())
        return Outcome::refuse(QStringLiteral("access is managed for private conversations only"));
    if (found->creatorId != caller && !holds(found->spaceId, caller, "space:manage_chat_access")) return Outcome::refuse(kDenied);
    if (subjectType == QLatin1String("user") && !m_spaces.isMember(found->spaceId, subjectId))
        return Outcome::refuse(QStringLiteral("member is not in this space"));
    if (subjectType == QLatin1String("tag") && !m_spaces.hasTag(found->spaceId, subjectId))
        return Outcome::refuse(QStringLiteral("tag does not belong to the specified space"));

    Record &record = *findMutable(found->id);
    // Has to be taken before the list changes. Example: a user is removed from memberIds but holds
    // a listed tag, so they are in both audiences and get no push. If a tag held by three people
    // is removed and one is also a named member, two get "conversation.deleted".
    const QStringList before = audienceOf(record);
    QStringList &list = subjectType == QLatin1String("user") ? record.memberIds : record.tagIds;
    if (action == QLatin1String("ADD")) {
        // Adding a subject already present and removing an absent one both succeed, and neither
        // changes the audience. touch still runs, so sync reports the conversation as changed.
        if (!list.contains(subjectId)) list.append(subjectId);
    } else {
        list.removeAll(subjectId);
    }
    touch(record);
    const QStringList after = audienceOf(record);
    // People who gained access receive the whole conversation as if it were new, and those who
    // lost it are told it was deleted. Those who keep access get no frame.
    QList<Push> pushes = createdFor(record, minus(after, before));
    const QStringList lost = minus(before, after);
    if (!lost.isEmpty())
        pushes.append(Push{lost, QStringLiteral("conversation.deleted"),
                           QJsonObject{{"conversation_id", record.id}, {"space_id", record.spaceId}}});
    return Outcome::ok({{"success", true}}, pushes);
}

ConversationStore::Outcome ConversationStore::sync(const QString &caller, const QJsonObject &payload) const {
    const QString spaceId = text(payload, "space_id");
    if (!m_spaces.isMember(spaceId, caller)) return Outcome::refuse(kSpaceNotFound);
    const auto since = DateTimeParser::parseIso(text(payload, "updated_since"));
    if (!since) return Outcome::refuse(QStringLiteral("invalid updated_since"));
    const QDateTime now = m_clock.now();
    // Past the horizon no page is built at all: the caller gets the "stale_sync" refusal instead
    // of a list of changes.
    if (*since < now.addDays(-kSyncHorizonDays)) return Outcome::refuse(QStringLiteral("stale_sync"));
    // A limit of 0 or below becomes 1 and a large one becomes kMaxSyncPage, so a page with changes
    // waiting makes progress.
    const qint64 limit = std::clamp<qint64>(intOr(payload, QLatin1StringView("limit"), kMaxSyncPage), 1, kMaxSyncPage);

    QJsonArray allIds;
    QList<const Record *> changed;
    for (const QString &id : m_order) {
        const Record &record = at(id);
        if (record.spaceId != spaceId || record.isThread() || !canSee(record, caller)) continue;
        // Added before the test for changes, so each page carries the ids of all conversations the
        // caller sees at that moment. A client can drop those it holds that are not in the list,
        // which also covers deletion and lost access.
        allIds.append(record.id);
        if (record.updatedAt > *since) changed.append(&record);
    }
    std::stable_sort(changed.begin(), changed.end(),
                     [](const Record *a, const Record *b) { return a->updatedAt < b->updatedAt; });
    // A page never splits the changes of one instant: the next page asks for what came after it.
    qsizetype take = std::min<qsizetype>(limit, changed.size());
    while (take > 0 && take < changed.size() && changed.at(take)->updatedAt == changed.at(take - 1)->updatedAt) ++take;
    const bool hasMore = take < changed.size();

    QJsonArray items;
    for (qsizetype i = 0; i < take; ++i) {
        const Record &record = *changed.at(i);
        const QJsonArray messages = m_messages.messagesAfter ? m_messages.messagesAfter(record.id, *since, caller) : QJsonArray();
        items.append(wire::syncItem(record, messages));
    }
    // With more to come, the timestamp is that of the last change on this page, so the next call
    // goes on from there; otherwise it is the time taken at the start. at(take - 1) is valid
    // because hasMore means changed is not empty and limit is at least 1.
    return Outcome::ok({{"conversations", items},
                        {"all_conversation_ids", allIds},
                        {"has_more", hasMore},
                        {"sync_timestamp", wire::isoTime(hasMore ? changed.at(take - 1)->updatedAt : now)}});
}

// Clears what waits as replies and reactions. Mentions stay, since markRead clears them when the
// end of the conversation is reached, and the read mark does not move. The push goes to the
// caller's own id, so their other sessions can update too.
ConversationStore::Outcome ConversationStore::attentionSeen(const QString &caller, const QJsonObject &payload) {
    QString refusal;
    const Record *found = visible(caller, text(payload, "conversation_id"), refusal);
    if (!found) return Outcome::refuse(refusal);
    Record &record = *findMutable(found->id);
    ReaderState &reader = record.readers[caller];
    reader.replyCount = reader.reactionCount = 0;
    reader.replyCursor = reader.reactionCursor = 0;
    return Outcome::ok({{"success", true}},
                       {Push{{caller}, QStringLiteral("conversation.unread_counts.updated"), wire::unreadCounts(record, reader)}});
}

// --- threads ------------------------------------------------------------------------------------

ConversationRecord ConversationStore::threadOn(const Record &parent, const QString &id, const QString &rootMessageId,
                                               const QString &creatorId, const QString &name) {
    Record record;
    record.id = id;
    record.type = QStringLiteral("thread");
    record.spaceId = parent.spaceId;
    record.parentId = parent.id;
    record.rootMessageId = rootMessageId;
    record.isPublic = parent.isPublic;
    record.creatorId = creatorId;
    record.name = name;
    record.memberIds = {creatorId};
    return record;
}

ConversationStore::Outcome ConversationStore::threadGet(const QString &caller, const QJsonObject &payload) const {
    const Record *thread = find(text(payload, "thread_id"));
    // An id that belongs to some other kind of conversation is refused in the same words as an
    // unknown one.
    if (!thread || !thread->isThread() || !canSee(*thread, caller)) return Outcome::refuse(kThreadNotFound);
    QJsonObject out = threadInfo(*thread, caller);
    out.insert("space_id", thread->spaceId);
    out.insert("root_message_id", thread->rootMessageId);
    // The message lookup is an optional hook. Without it, or when it returns nothing for this
    // caller, the answer simply has no root_message, while root_message_id is there in any case.
    if (m_messages.message)
        if (const auto root = m_messages.message(thread->rootMessageId, caller)) out.insert("root_message", *root);
    return Outcome::ok(out);
}

ConversationStore::Outcome ConversationStore::threadCreate(const QString &caller, const QJsonObject &payload) {
    QString refusal;
    const Record *parent = visible(caller, text(payload, "parent_conversation_id"), refusal);
    if (!parent) return Outcome::refuse(refusal);
    if (parent->isThread()) return Outcome::refuse(QStringLiteral("threads cannot be nested"));
    const QString rootId = text(payload, "root_message_id");
    if (rootId.isEmpty()) return Outcome::refuse(QStringLiteral("root_message_id is required"));
    if (m_messages.message) {
        const auto root = m_messages.message(rootId, caller);
        // The root has to lie in the parent named by the request. Otherwise a thread could hang
        // under one conversation while its root message sits in another, and its visibility would
        // follow the wrong one.
        if (!root || root->value("conversation_id").toString() != parent->id)
            return Outcome::refuse(QStringLiteral("root message not found"));
    }
    // One thread per message: starting it again answers the one that exists.
    if (const Record *existing = threadOfRoot(rootId)) return Outcome::ok(wire::thread(*existing, existing->readers.value(caller)));

    const QString title = optString(payload, QLatin1StringView("title")).value_or(QString()).trimmed();
    // A missing or blank title becomes "Thread", and one that is too long is cut, whereas
    // threadUpdateTitle refuses such a title.
    Record record = threadOn(*parent, newId("thread"), rootId, caller, title.isEmpty() ? QStringLiteral("Thread") : title.left(kMaxNameLength));
    // Replaces the list set by threadOn, with the caller first and once. The list gives no access;
    // it makes the thread count as theirs in the unread filter of threadList.
    record.memberIds = uniqueIds(QStringList{caller} + stringList(payload, QLatin1StringView("member_ids")));
    const Record &added = add(std::move(record));
    // Whoever sees the parent sees the root message take its thread.
    return Outcome::ok(wire::thread(added, {}),
                       {Push{audienceOf(*parent), QStringLiteral("thread.created"),
                             QJsonObject{{"thread_id", added.id},
                                         {"root_message_id", added.rootMessageId},
                                         {"conversation_id", added.parentId},
                                         {"title", added.name}}}});
}

// Opens the chat of a call, or returns the one already there, so repeated calls with the same root
// are harmless. It returns the record and no pushes, so telling clients is left to the caller.
const ConversationRecord *ConversationStore::openCallThread(const QString &channelId, const QString &rootMessageId,
                                                           const QString &creatorId) {
    if (const Record *existing = threadOfRoot(rootMessageId)) return existing;
    const Record *parent = find(channelId);
    // The thread takes the root message's id as its own id, so that id must be neither empty nor
    // in use by another conversation, whose record add would overwrite.
    if (!parent || parent->isThread() || rootMessageId.isEmpty() || find(rootMessageId)) return nullptr;
    return &add(threadOn(*parent, rootMessageId, rootMessageId, creatorId, QStringLiteral("Чат звонка")));
}

ConversationStore::Outcome ConversationStore::threadList(const QString &caller, const QJsonObject &payload) const {
    const QString spaceId = text(payload, "space_id");
    if (!m_spaces.isMember(spaceId, caller)) return Outcome::refuse(kSpaceNotFound);
    const QString filter = text(payload, "filter");
    if (filter != QLatin1String("pinned") && filter != QLatin1String("unread"))
        return Outcome::refuse(QStringLiteral("invalid filter"));
    const qint64 limit = std::clamp<qint64>(intOr(payload, QLatin1StringView("limit"), kMaxThreadPage), 1, kMaxThreadPage);
    const qint64 offset = std::max<qint64>(0, intOr(payload, QLatin1StringView("offset")));

    QList<const Record *> threads;
    for (const QString &id : m_order) {
        const Record &t = at(id);
        if (t.spaceId != spaceId || !t.isThread() || !canSee(t, caller)) continue;
        // Pinned threads are shown to whoever sees them. Unread ones need a tie to the caller:
        // being in memberIds, or having a reader entry, which writing or being mentioned creates.
        // Without that condition each thread of a busy public channel would show up as unread for
        // the whole space.
        if (filter == QLatin1String("pinned") ? t.pinned
                                              : (t.memberIds.contains(caller) || t.readers.contains(caller)) &&
                                                    t.lastMessageIndex > t.readers.value(caller).lastReadIndex)
            threads.append(&t);
    }
    // Pinned threads run from the latest pin, unread ones from the latest change. The sort is
    // stable, so equal times keep the order of m_order.
    if (filter == QLatin1String("pinned"))
        std::stable_sort(threads.begin(), threads.end(), [](const Record *a, const Record *b) { return a->pinnedAt > b->pinnedAt; });
    else
        std::stable_sort(threads.begin(), threads.end(), [](const Record *a, const Record *b) { return a->updatedAt > b->updatedAt; });
    QJsonArray out;
    // An offset past the end gives an empty list and has_more false. With 5 threads, offset 2 and
    // limit 2, two are returned and 2 + 2 < 5 makes has_more true.
    for (qsizetype i = offset; i < threads.size() && out.size() < limit; ++i) out.append(threadInfo(*threads.at(i), caller));
    return Outcome::ok({{"threads", out}, {"has_more", offset + out.size() < threads.size()}});
}

ConversationStore::Outcome ConversationStore::threadPin(const QString &caller, const QJsonObject &payload) {
    Record *thread = findMutable(text(payload, "thread_id"));
    if (!thread || !thread->isThread() || !canSee(*thread, caller)) return Outcome::refuse(kThreadNotFound);
    if (text(payload, "conversation_id") != thread->parentId)
        return Outcome::refuse(QStringLiteral("thread does not belong to this conversation"));
    if (!holds(thread->spaceId, caller, "space:pin_thread")) return Outcome::refuse(kDenied);
    int pinnedThere = 0;
    // The thread itself is left out of the count, so pinning it again works even when the
    // conversation is at its limit. That also renews pinnedAt and brings it to the top of the
    // pinned list.
    for (const Record &other : std::as_const(m_records))
        if (other.isThread() && other.parentId == thread->parentId && other.pinned && other.id != thread->id) ++pinnedThere;
    if (pinnedThere >= kMaxPinnedPerConversation) return Outcome::refuse(QStringLiteral("pinned thread limit reached"));
    thread->pinned = true;
    thread->pinnedBy = caller;
    thread->pinnedAt = m_clock.now();
    QList<Push> pushes;
    // The frame holds the recipient's own place in the thread, hence one push per person; the
    // unpin frame is alike for everyone and goes out as a single push.
    for (const QString &userId : audienceOf(*thread))
        pushes.append(Push{{userId}, QStringLiteral("thread.pinned"), wire::pinnedThread(*thread, thread->readers.value(userId))});
    return Outcome::ok(wire::pinnedThread(*thread, thread->readers.value(caller)), pushes);
}

ConversationStore::Outcome ConversationStore::threadUnpin(const QString &caller, const QJsonObject &payload) {
    Record *thread = findMutable(text(payload, "thread_id"));
    if (!thread || !thread->isThread() || !canSee(*thread, caller)) return Outcome::refuse(kThreadNotFound);
    if (!holds(thread->spaceId, caller, "space:pin_thread")) return Outcome::refuse(kDenied);
    thread->pinned = false;
    thread->pinnedBy.clear();
    thread->pinnedAt = {};
    return Outcome::ok({{"success", true}},
                       {Push{audienceOf(*thread), QStringLiteral("thread.unpinned"),
                             QJsonObject{{"thread_id", thread->id}, {"conversation_id", thread->parentId}}}});
}

ConversationStore::Outcome ConversationStore::threadUpdateTitle(const QString &caller, const QJsonObject &payload) {
    Record *thread = findMutable(text(payload, "thread_id"));
    if (!thread || !thread->isThread() || !canSee(*thread, caller)) return Outcome::refuse(kThreadNotFound);
    const QString title = text(payload, "title").trimmed();
    if (title.isEmpty()) return Outcome::refuse(QStringLiteral("title is required"));
    if (title.size() > kMaxNameLength) return Outcome::refuse(QStringLiteral("title is too long"));
    // The thread's own creator counts here, not the creator of the parent conversation.
    if (thread->creatorId != caller && !holds(thread->spaceId, caller, "space:rename_chat")) return Outcome::refuse(kDenied);
    thread->name = title;
    // Moves the thread up in the unread list, which is sorted by updatedAt. sync skips threads, so
    // there the new title has no effect.
    touch(*thread);
    return Outcome::ok({{"success", true}},
                       {Push{audienceOf(*thread), QStringLiteral("thread.title_updated"),
                             QJsonObject{{"thread_id", thread->id}, {"conversation_id", thread->parentId}, {"title", title}}}});
}

// --- what the message family drives -------------------------------------------------------------

qint64 ConversationStore::addMessage(const QString &conversationId, const QString &authorId,
                                     const QStringList &mentionedUserIds, bool mentionsEveryone) {
    Record *record = findMutable(conversationId);
    if (!record) return 0;
    const qint64 index = ++record->lastMessageIndex;
    record->lastAuthorId = authorId;
    // Writing counts as having read up to one's own message, so the author does not see it as
    // unread. It also creates their reader entry, which ties them to a thread for the unread
    // filter.
    record->readers[authorId].lastReadIndex = index;
    const QStringList mentioned = mentionsEveryone ? m_spaces.memberIdsOf(record->spaceId) : mentionedUserIds;
    // Authors get no mention of themselves, and people who cannot see the conversation are
    // skipped, so no counter grows where they could never clear it.
    for (const QString &userId : mentioned)
        if (userId != authorId && canSee(*record, userId)) ++record->readers[userId].mentionCount;
    touch(*record);
    return index;
}

ConversationStore::Outcome ConversationStore::markRead(const QString &userId, const QString &conversationId, qint64 index) {
    Record *record = findMutable(conversationId);
    if (!record || !canSee(*record, userId)) return Outcome::refuse(kNotFound);
    ReaderState &reader = record->readers[userId];
    // Marks only move forward and not past the last message. With 10 messages and the mark at 4,
    // index 7 moves it to 7 and keeps the mentions, 15 is cut to 10 and clears them, and 3
    // succeeds without a change or a push.
    index = std::min(index, record->lastMessageIndex);
    if (index <= reader.lastReadIndex) return Outcome::ok({{"success", true}});
    reader.lastReadIndex = index;
    // The store keeps a count of mentions but not where they are, so it cannot tell which of them
    // a partial read has covered. They are cleared only when the end is reached.
    if (index >= record->lastMessageIndex) reader.mentionCount = 0;
    // The reader's other devices move their marks; in a direct chat the peer sees it was read.
    const QStringList recipients = record->isDirect ? audienceOf(*record) : QStringList{userId};
    return Outcome::ok({{"success", true}},
                       {Push{recipients, QStringLiteral("conversation.read"),
                             QJsonObject{{"conversation_id", record->id},
                                         {"space_id", record->spaceId},
                                         {"reader_id", userId},
                                         {"last_read_index", index}}}});
}

// Notes that a reply or reaction for userId appeared or was taken back, and pushes the new
// counters to that user alone. Any kind other than reply goes to the reaction counters.
ConversationStore::Outcome ConversationStore::noteAttention(const QString &conversationId, const QString &userId,
                                                             Attention kind, qint64 msgIndex, bool added) {
    Record *record = findMutable(conversationId);
    if (!record || !canSee(*record, userId)) return Outcome::refuse(kNotFound);
    ReaderState &reader = record->readers[userId];
    qint64 &count = kind == Attention::reply ? reader.replyCount : reader.reactionCount;
    qint64 &cursor = kind == Attention::reply ? reader.replyCursor : reader.reactionCursor;
    if (added) {
        ++count;
        // 0 stands for no cursor, so it cannot simply go into the minimum, which would stay 0.
        // Replies at 12 and then 9 give a count of 2 and cursor 9.
        cursor = cursor == 0 ? msgIndex : std::min(cursor, msgIndex);
    } else {
        // The count stops at 0, for instance when something is taken back after attentionSeen has
        // already cleared it. At 0 the cursor is reset too, so the next addition starts it afresh.
        count = std::max<qint64>(0, count - 1);
        if (count == 0) cursor = 0;
    }
    return Outcome::ok({{"success", true}},
                       {Push{{userId}, QStringLiteral("conversation.unread_counts.updated"), wire::unreadCounts(*record, reader)}});
}

// --- new spaces ---------------------------------------------------------------------------------

void ConversationStore::spaceAdded(const QString &spaceId, const QString &userId, bool demo) {
    if (demo) {
        seedDemo(spaceId, userId);
        return;
    }
    Record general;
    general.id = newId("conv");
    general.spaceId = spaceId;
    general.type = QStringLiteral("channel");
    general.name = QStringLiteral("общий");
    general.isPublic = true;
    general.creatorId = userId;
    add(std::move(general));
}

// Fills a demo space with fixed content around userId. Sizes depend on how many members the space
// has: mid() returns what there is, down to an empty list, so small spaces simply get smaller
// teams and fewer direct chats.
void ConversationStore::seedDemo(const QString &spaceId, const QString &userId) {
    const QStringList members = m_spaces.memberIdsOf(spaceId);
    QStringList others = minus(members, {userId});
    // The first member of the space is made creator of most records; with no members at all the
    // demo user takes that part.
    const QString founder = members.value(0, userId);
    const QDateTime now = m_clock.now();
    // Goes into the seeded root ids. Without it a second demo space would reuse the same roots,
    // and its threads would replace the first space's entries in m_threadByRoot.
    const int spaceNumber = ++m_seededSpaces;
    QList<QString> seeded;

    // Returns the id, not the record, because later calls go on adding to the store and threads
    // need only the parent's id. It also notes the id in seeded for the listeners at the end.
    auto conversation = [&](const char *prefix, const char *type, const char *name, bool isPublic, QStringList memberIds,
                            int ageDays) -> QString {
        Record record;
        record.id = newId(prefix);
        record.spaceId = spaceId;
        record.type = QString::fromLatin1(type);
        record.name = QString::fromUtf8(name);
        record.isPublic = isPublic;
        record.creatorId = founder;
        record.memberIds = std::move(memberIds);
        record.createdAt = now.addDays(-ageDays);
        const QString id = add(std::move(record)).id;
        seeded.append(id);
        return id;
    };
    const QStringList team = QStringList{userId} + others.mid(0, 6);

    const QString general = conversation("conv", "channel", "общий", true, {}, 300);
    const QString news = conversation("conv", "channel", "новости", true, {}, 280);
    conversation("conv", "chat", "флудилка", true, {}, 250);
    conversation("conv", "channel", "ядро-команды", false, team, 200);
    // A private channel the demo user is not in: never listed for them.
    conversation("conv", "channel", "совет", false, others.mid(10, 4), 150);
    conversation("voice", "voice", "Общий голосовой", true, {}, 120);
    conversation("voice", "voice", "Созвон команды", false, team.mid(0, 4), 100);

    for (const QString &peer : others.mid(0, 3)) {
        Record chat;
        chat.id = newId("dm");
        chat.spaceId = spaceId;
        chat.type = QStringLiteral("chat");
        chat.isDirect = true;
        chat.creatorId = userId;
        chat.memberIds = {userId, peer};
        chat.createdAt = now.addDays(-30);
        seeded.append(add(std::move(chat)).id);
    }

    struct SeedThread {
        QString parentId;
        const char *title;
        bool pinned;
    };
    const SeedThread threads[] = {{general, "Планы на релиз", true},
                                  {general, "Вопросы по дизайну", true},
                                  {general, "Сбор обратной связи", false},
                                  {news, "Обсуждение новостей недели", false}};
    int n = 0;
    for (const SeedThread &seed : threads) {
        Record thread;
        thread.id = newId("thread");
        thread.spaceId = spaceId;
        thread.type = QStringLiteral("thread");
        thread.parentId = seed.parentId;
        // In the space numbered 2 the four roots are "seed-root-2-1" to "seed-root-2-4". n grows
        // here and is used again below, so this line has to come before the dates.
        thread.rootMessageId = QStringLiteral("seed-root-%1-%2").arg(spaceNumber).arg(++n);
        thread.isPublic = true;
        thread.name = QString::fromUtf8(seed.title);
        thread.creatorId = founder;
        thread.memberIds = {founder, userId};
        // Later threads are younger: n = 1 gives 9 days ago, n = 4 gives 6. The two pinned ones
        // get 4 and 3 days, so the second stands first in the pinned list.
        thread.createdAt = now.addDays(-10 + n);
        if (seed.pinned) {
            thread.pinned = true;
            thread.pinnedBy = founder;
            thread.pinnedAt = now.addDays(-5 + n);
        }
        seeded.append(add(std::move(thread)).id);
    }

    // Listeners run after everything has been added, so whichever record they get, its parent and
    // siblings already exist. Ids are kept instead of references, and each record is looked up
    // just before the call, so changes made by an earlier listener are seen.
    for (const QString &id : std::as_const(seeded))
        for (const SeededListener &listener : std::as_const(m_seeded)) listener(at(id), userId);
}

} // namespace vintorra::devservice
