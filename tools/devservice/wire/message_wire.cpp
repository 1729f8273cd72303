/*
 * Builds the JSON for messages, polls, reactions, reaction presets and mention candidates from
 * records passed in, keeping no state between calls. The main path is message(), which looks up
 * the author through the people callback, then calls reactions() and poll() for the nested parts.
 * Those two depend on the viewer id, so a result built for one viewer must not be sent to another.
 */
#include "wire/message_wire.h"

#include <QJsonDocument>

namespace vintorra::devservice::wire {

namespace {

// Converts to UTC before formatting, so 14:00:00.250 at +02:00 is written as 12:00:00.250Z. An
// invalid time gives an empty string.
QString iso(const QDateTime &time) { return time.toUTC().toString(Qt::ISODateWithMs); }

} // namespace

QJsonObject poll(const MessageRecord &message, const QString &viewerId) {
    // The poll is dereferenced unchecked, so callers must pass a message that has one; message()
    // tests m.poll first.
    const PollRecord &p = *message.poll;
    QJsonArray options;
    for (const PollRecord::Option &o : p.options)
        options.append(QJsonObject{{"id", o.id}, {"text", o.text}, {"vote_count", p.countOf(o.id)}});
    // Votes are looked up by user id. A viewer who has not voted gets "my_vote" as JSON null, so
    // the key is present either way.
    const auto mine = p.votes.constFind(viewerId);
    return {{"poll_id", message.id},
            {"message_id", message.id},
            {"conversation_id", message.conversationId},
            {"question", p.question},
            {"options", options},
            {"total_votes", qint64(p.votes.size())},
            {"my_vote", mine == p.votes.cend() ? QJsonValue() : QJsonValue(*mine)},
            {"is_closed", p.closed}};
}

QJsonArray reactions(const MessageRecord &message, const QString &viewerId, const People &people) {
    QJsonArray out;
    for (const ReactionRecord &r : message.reactions) {
        QJsonArray users;
        for (const QString &userId : r.userIds) {
            // The lookup runs for each user of each reaction, so someone who reacted with two keys
            // is looked up twice.
            const MessageAuthor person = people(userId);
            QJsonObject user{{"user_id", userId}, {"username", person.username}};
            if (!person.firstName.isEmpty()) user.insert("first_name", person.firstName);
            if (!person.lastName.isEmpty()) user.insert("last_name", person.lastName);
            if (!person.avatarUrl.isEmpty()) user.insert("avatar_url", person.avatarUrl);
            users.append(user);
        }
        // The count comes from the same list as "users", so the two agree: with userIds a and b
        // and viewer b, count is 2 and reacted_by_me is true.
        out.append(QJsonObject{{"reaction_key", r.key},
                               {"reaction_value", r.value},
                               {"count", r.userIds.size()},
                               {"reacted_by_me", r.userIds.contains(viewerId)},
                               {"users", users}});
    }
    return out;
}

QJsonObject message(const MessageRecord &m, const People &people, const QString &viewerId, const std::optional<QJsonObject> &thread) {
    const MessageAuthor author = people(m.authorId);
    QJsonArray mentions;
    // "mentions" takes only the target ids of details typed "user", while "mention_details"
    // carries the whole list.
    for (const QJsonValue &d : m.mentionDetails)
        if (d.toObject().value("type").toString() == QLatin1String("user")) mentions.append(d.toObject().value("target_id"));
    // Adds up people per reaction: two users on one and one on another give 3, even if the same
    // person is behind both.
    qint64 reactionCount = 0;
    for (const ReactionRecord &r : m.reactions) reactionCount += r.userIds.size();
    QJsonObject out{{"message_id", m.id},
                    {"conversation_id", m.conversationId},
                    {"space_id", m.spaceId},
                    {"msg_index", m.index},
                    {"author_id", m.authorId},
                    {"author_name", author.username},
                    {"text", m.deleted ? QString() : m.text},
                    {"mentions", mentions},
                    {"mention_details", m.mentionDetails},
                    {"sent_at", iso(m.sentAt)},
                    {"modified_at", iso(m.modifiedAt)},
                    {"status", "sent"},
                    {"is_deleted", m.deleted},
                    {"reaction_count", reactionCount},
                    {"attachments", m.deleted ? QJsonArray() : m.attachments}};
    // Optional fields are left out when empty, so a reader must treat a missing key as no value.
    if (!author.firstName.isEmpty()) out.insert("author_first_name", author.firstName);
    if (!author.lastName.isEmpty()) out.insert("author_last_name", author.lastName);
    if (!author.avatarUrl.isEmpty()) out.insert("author_avatar_url", author.avatarUrl);
    if (author.deleted) out.insert("author_is_deleted", true);
    if (!m.parentMessageId.isEmpty()) out.insert("parent_message_id", m.parentMessageId);
    if (!m.systemType.isEmpty()) {
        out.insert("is_system", true);
        out.insert("system_type", m.systemType);
    }
    if (m.editedAt.isValid()) out.insert("edited_at", iso(m.editedAt));
    if (!m.reactions.isEmpty()) out.insert("reactions", reactions(m, viewerId, people));
    if (thread) out.insert("thread", *thread);
    // A live poll takes precedence over stored metadata. It is serialised into a string under
    // "poll", so the reader has to parse that string as JSON again. A deleted message gets neither
    // form.
    if (m.poll && !m.deleted)
        out.insert("bot_metadata_json",
                   QString::fromUtf8(QJsonDocument(QJsonObject{{"poll", poll(m, viewerId)}}).toJson(QJsonDocument::Compact)));
    else if (!m.botMetadataJson.isEmpty() && !m.deleted)
        out.insert("bot_metadata_json", m.botMetadataJson);
    return out;
}

QJsonObject reactionPreset(const ReactionPresetRecord &p) {
    return {{"reaction_key", p.key}, {"reaction_value", p.value}, {"label", p.label}, {"is_default", p.isDefault}, {"is_active", p.isActive}};
}

QJsonObject mentionTarget(const QString &type, const QString &id, const QString &name, const QString &displayName,
                          const QString &avatarUrl) {
    QJsonObject out{{"type", type}, {"id", id}, {"name", name}, {"display_name", displayName}};
    if (!avatarUrl.isEmpty()) out.insert("avatar_url", avatarUrl);
    return out;
}

} // namespace vintorra::devservice::wire
