/*
 * Turns conversation records, together with one reader's state, into the JSON objects of the
 * replies. The counters that depend on the reader come from two shared helpers, so the different
 * shapes agree on them. Threads use the same record type as conversations, but the key that
 * carries an id differs from shape to shape.
 */
#include "wire/conversation_wire.h"

#include <algorithm>

namespace vintorra::devservice::wire {

namespace {

// Counted from indexes, not from messages: last 12 and read 9 give 3. A read index ahead of the
// last message, such as 12 against 10, gives 0 and not -2.
qint64 unread(const ConversationRecord &c, const ReaderState &reader) {
    return std::max<qint64>(0, c.lastMessageIndex - reader.lastReadIndex);
}

// A cursor of 0 means there is none. With 7 and 4 the earlier one, 4, is taken; with 0 and 4 a
// plain minimum would give 0, so the maximum picks the one that is set. Two zeros stay 0.
qint64 attentionCursor(const ReaderState &reader) {
    if (reader.replyCursor > 0 && reader.reactionCursor > 0) return std::min(reader.replyCursor, reader.reactionCursor);
    return std::max(reader.replyCursor, reader.reactionCursor);
}

} // namespace

QJsonObject conversation(const ConversationRecord &c, const ReaderState &reader) {
    QJsonObject out{{"conversation_id", c.id},
                    {"space_id", c.spaceId},
                    {"name", c.name},
                    {"type", c.type},
                    {"is_public", c.isPublic},
                    {"is_direct", c.isDirect},
                    {"created_at", isoTime(c.createdAt)},
                    {"unread_count", unread(c, reader)},
                    {"mention_count", reader.mentionCount},
                    {"last_message_index", c.lastMessageIndex},
                    {"last_read_index", reader.lastReadIndex},
                    {"reply_count", reader.replyCount},
                    {"reaction_count", reader.reactionCount},
                    {"reply_cursor_msg_index", reader.replyCursor},
                    {"reaction_cursor_msg_index", reader.reactionCursor},
                    {"attention_cursor_msg_index", attentionCursor(reader)}};
    if (!c.parentId.isEmpty()) out.insert("parent_id", c.parentId);
    return out;
}

// Starts from the conversation shape and swaps the id key, so a field added to conversation
// appears here too, and parent_id stays when it is set.
QJsonObject thread(const ConversationRecord &t, const ReaderState &reader) {
    QJsonObject out = conversation(t, reader);
    out.remove("conversation_id");
    out.insert("thread_id", t.id);
    out.insert("root_message_id", t.rootMessageId);
    return out;
}

// The id goes under "id" here, not "conversation_id", and the mention count is left out.
QJsonObject directChat(const ConversationRecord &chat, const ReaderState &reader, const QJsonObject &companion) {
    return {{"id", chat.id},
            {"space_id", chat.spaceId},
            {"companion", companion},
            {"unread_count", unread(chat, reader)},
            {"reply_count", reader.replyCount},
            {"reaction_count", reader.reactionCount},
            {"attention_cursor_msg_index", attentionCursor(reader)}};
}

QJsonObject companion(const QString &userId, const QJsonObject &m) {
    QJsonObject out{{"id", userId}};
    // An empty member object leaves a companion with nothing but its id.
    if (m.isEmpty()) return out;
    out.insert("nickname", m.value("username"));
    const QString first = m.value("first_name").toString();
    const QString last = m.value("last_name").toString();
    if (!first.isEmpty()) out.insert("first_name", first);
    if (!last.isEmpty()) out.insert("last_name", last);
    out.insert("display_name", m.value("display_name").toString());
    // A missing or empty avatar becomes an explicit null here, whereas conversationMember writes
    // an empty text.
    out.insert("avatar_url", m.value("avatar_url").toString().isEmpty() ? QJsonValue() : m.value("avatar_url"));
    // The default applies when the key is missing or is not a text; an empty text is kept.
    out.insert("member_type", m.value("member_type").toString(QStringLiteral("user")));
    return out;
}

QJsonObject conversationMember(const QJsonObject &m, const QString &role, const QString &spaceId) {
    // Avatar and timezone go through toString, so their keys are present even when the member has
    // none. The id and username are copied as they are, and a missing one drops its key, because
    // Qt does not store undefined values.
    QJsonObject out{{"user_id", m.value("user_id")},
                    {"username", m.value("username")},
                    {"role", role},
                    {"avatar_url", m.value("avatar_url").toString()},
                    {"timezone", m.value("timezone").toString()},
                    {"space_id", spaceId},
                    {"member_type", m.value("member_type").toString(QStringLiteral("user"))}};
    const QString first = m.value("first_name").toString();
    const QString last = m.value("last_name").toString();
    if (!first.isEmpty()) out.insert("first_name", first);
    if (!last.isEmpty()) out.insert("last_name", last);
    return out;
}

QJsonObject threadSummary(const ConversationRecord &t, const ReaderState &reader, const QString &parentName) {
    QJsonObject out{{"thread_id", t.id},
                    {"title", t.name},
                    {"reply_count", t.lastMessageIndex},
                    {"unread_count", unread(t, reader)},
                    {"last_read_index", reader.lastReadIndex},
                    {"is_pinned", t.pinned},
                    {"parent_conversation_id", t.parentId},
                    {"parent_conversation_name", parentName},
                    {"updated_at", isoTime(t.updatedAt)}};
    if (!t.lastAuthorId.isEmpty()) out.insert("last_author_id", t.lastAuthorId);
    // An unpinned thread carries neither pin key, so stale pin data in the record does not get
    // out.
    if (t.pinned) {
        out.insert("pinned_by", t.pinnedBy);
        out.insert("pinned_at", isoTime(t.pinnedAt));
    }
    return out;
}

QJsonObject pinnedThread(const ConversationRecord &t, const ReaderState &reader) {
    QJsonObject out{{"thread_id", t.id},
                    {"conversation_id", t.parentId},
                    {"space_id", t.spaceId},
                    {"title", t.name},
                    {"pinned_by", t.pinnedBy},
                    {"pinned_at", isoTime(t.pinnedAt)},
                    {"reply_count", t.lastMessageIndex},
                    {"unread_count", unread(t, reader)},
                    {"updated_at", isoTime(t.updatedAt)}};
    if (!t.lastAuthorId.isEmpty()) out.insert("last_author_id", t.lastAuthorId);
    return out;
}

// Carries what identifies and classifies the conversation, without its name or counters. The time
// of deletion comes from the caller.
QJsonObject deletedConversation(const ConversationRecord &c, const QDateTime &deletedAt) {
    QJsonObject out{{"conversation_id", c.id},
                    {"space_id", c.spaceId},
                    {"type", c.type},
                    {"is_public", c.isPublic},
                    {"is_direct", c.isDirect},
                    {"deleted_at", isoTime(deletedAt)}};
    if (!c.parentId.isEmpty()) out.insert("parent_id", c.parentId);
    return out;
}

QJsonObject syncItem(const ConversationRecord &c, const QJsonArray &messages) {
    QJsonObject out{{"conversation_id", c.id}, {"messages", messages}};
    // A direct chat gets no metadata key at all, so its name is not sent.
    if (!c.isDirect) out.insert("metadata", QJsonObject{{"name", c.name}});
    return out;
}

// Uses the same helpers as conversation, so an update agrees with the full record for the same
// state. Of the cursors it sends only the combined one.
QJsonObject unreadCounts(const ConversationRecord &c, const ReaderState &reader) {
    return {{"conversation_id", c.id},
            {"space_id", c.spaceId},
            {"unread_count", unread(c, reader)},
            {"mention_count", reader.mentionCount},
            {"reply_count", reader.replyCount},
            {"reaction_count", reader.reactionCount},
            {"attention_cursor_msg_index", attentionCursor(reader)}};
}

} // namespace vintorra::devservice::wire
