/*
 * Converts messages between their JSON form and Message, and derives what is shown or asked about
 * them. Reading accepts several spellings for many keys: the helpers pick the first key that holds
 * a value, and that key alone settles the field. Some fields are strict and fail the message,
 * others are lenient and drop what does not fit, so the helper chosen for a field is part of its
 * contract. An embedded parent is read by the same fromJson, one level deep. Writing uses a single
 * spelling per key, one that fromJson reads.
 */
#include "domain/entities/message.h"

#include "core/utils/clock.h"
#include "core/utils/date_time_parser.h"
#include "core/utils/json_reader.h"
#include "domain/entities/wire_time.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace vintorra {

using namespace vintorra::json;

namespace {

// These are the keys under which fromJson looks for an embedded parent. A key read there but
// missing here would survive the stripping and let previews nest without bound.
const char *const kEmbeddedParentKeys[] = {"parent_preview", "parent_message", "reply_to", "parent"};

// Null counts as absent, so {"sent_at": null, "created_at": "..."} falls through to the second
// key.
bool isPresent(const QJsonValue &value) { return !value.isUndefined() && !value.isNull(); }

// The first key of the row holding a value (not absent, not null); later keys are not consulted.
std::optional<QLatin1StringView> firstPresentKey(const QJsonObject &json, std::initializer_list<const char *> keys) {
    for (const char *key : keys)
        if (isPresent(json.value(QLatin1StringView(key)))) return QLatin1StringView(key);
    return std::nullopt;
}

QJsonValue firstPresent(const QJsonObject &json, std::initializer_list<const char *> keys) {
    const auto key = firstPresentKey(json, keys);
    // With no key found this is a null value, which isPresent rejects, so callers need one test
    // for both cases.
    return key ? json.value(*key) : QJsonValue();
}

QString textFormOf(const QJsonValue &value) {
    switch (value.type()) {
    case QJsonValue::String: return value.toString();
    case QJsonValue::Bool: return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double: return isInteger(value) ? QString::number(value.toInteger()) : QString::number(value.toDouble());
    case QJsonValue::Object: return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    case QJsonValue::Array: return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    default: return QStringLiteral("null");
    }
}

// A strictly typed text of the first present key.
std::optional<QString> firstString(const QJsonObject &json, std::initializer_list<const char *> keys) {
    // A first present key of the wrong kind fails the reading, even if a later key holds a good
    // text.
    const auto key = firstPresentKey(json, keys);
    return key ? optString(json, *key) : std::nullopt;
}

std::optional<qint64> firstInt(const QJsonObject &json, std::initializer_list<const char *> keys) {
    const auto key = firstPresentKey(json, keys);
    return key ? optInt(json, *key) : std::nullopt;
}

// As the wire gives it: the views convert the times of the rows they show to local time.
std::optional<QDateTime> firstTime(const QJsonObject &json, std::initializer_list<const char *> keys) {
    return DateTimeParser::parseInstant(firstPresent(json, keys));
}

// A text of a leniently read key: another kind counts as absent.
std::optional<QString> lenientText(const QJsonObject &json, const char *key) {
    const QJsonValue value = json.value(QLatin1StringView(key));
    return value.isString() ? std::optional<QString>(value.toString()) : std::nullopt;
}

// For lists where a stray element must fail the message instead of being skipped; the "[]" in the
// error marks an element of the list, not the list itself.
QJsonObject requireObjectItem(const QJsonValue &item, const char *listKey) {
    if (!item.isObject())
        throw JsonTypeError(QString::fromLatin1(listKey) + QStringLiteral("[]"), QStringLiteral("object"), kindName(item));
    return item.toObject();
}

// The id on the message itself wins over the id inside the embedded parent. Ids of other kinds are
// turned into text, so 42 gives "42". An empty "parent_message_id" still hides "parent_id", but
// the embedded parent is then tried.
std::optional<QString> parentIdOf(const QJsonObject &json, const std::optional<QJsonObject> &embedded) {
    const QJsonValue direct = firstPresent(json, {"parent_message_id", "parent_id", "parent_msg_id"});
    if (isPresent(direct)) {
        const QString text = textFormOf(direct);
        if (!text.isEmpty()) return text;
    }
    if (embedded) {
        const QJsonValue id = firstPresent(*embedded, {"message_id", "id"});
        if (isPresent(id)) {
            const QString text = textFormOf(id);
            if (!text.isEmpty()) return text;
        }
    }
    return std::nullopt;
}

// Builds a thread from keys lying flat on the message. The thread id decides: without one, or with
// an empty one, there is no thread, whatever the other keys hold.
std::optional<ThreadInfo> flatThreadOf(const QJsonObject &json, const QString &text) {
    const auto threadId = firstString(json, {"thread_id", "threadId"});
    if (!threadId || threadId->isEmpty()) return std::nullopt;
    ThreadInfo t;
    t.threadId = *threadId;
    const auto titleKey = firstPresentKey(json, {"thread_title", "threadTitle"});
    // Three steps: the title key, else the message's own text if "text" holds a value (even an
    // empty one), else "Thread".
    t.title = titleKey ? stringOr(json, *titleKey) : (isPresent(json.value(QLatin1StringView("text"))) ? text : QStringLiteral("Thread"));
    t.replyCount = firstInt(json, {"reply_count", "replyCount"}).value_or(0);
    // The default of -1 keeps "no read index given" apart from having read index 0.
    t.lastReadIndex = firstInt(json, {"last_read_index", "lastReadIndex", "thread_last_read_index"}).value_or(-1);
    t.lastAuthorId = firstString(json, {"last_author_id", "lastAuthorId", "thread_last_author_id"});
    t.lastAuthorAvatarUrl = firstString(json, {"last_author_avatar_url", "lastAuthorAvatarUrl", "thread_last_author_avatar_url"});
    return t;
}

} // namespace

// Gives the reason a row should be refused, or nothing when it is acceptable. It has to be asked
// separately, since fromJson does not refuse these rows: it would leave the id empty and clamp the
// index.
std::optional<QString> Message::refusalOf(const QJsonObject &json) {
    if (optString(json, QLatin1StringView("message_id")).value_or(QString()).isEmpty()) return QStringLiteral("a message without an id");
    // Just the upper bound is refused; a negative index passes here and becomes 0 in fromJson.
    if (const auto index = optInt(json, QLatin1StringView("msg_index")); index && *index > kMaxIndex)
        return QStringLiteral("message %1 with the index %2, above %3")
            .arg(json.value(QLatin1StringView("message_id")).toString())
            .arg(*index)
            .arg(kMaxIndex);
    return std::nullopt;
}

Message Message::fromJson(const QJsonObject &json, const Clock *clock) {
    Message m;
    m.id = stringOr(json, QLatin1StringView("message_id"));
    // A row with no "conversation_id" takes its "thread_id" as the conversation; flatThreadOf
    // reads that same key, so the id can serve in both places.
    m.conversationId = firstString(json, {"conversation_id", "thread_id"}).value_or(QString());
    m.spaceId = optString(json, QLatin1StringView("space_id"));
    // Keeps the index within 0 to kMaxIndex: -3 becomes 0 and anything above the limit becomes the
    // limit.
    m.msgIndex = std::clamp<qint64>(optInt(json, QLatin1StringView("msg_index")).value_or(0), 0, kMaxIndex);
    m.authorId = stringOr(json, QLatin1StringView("author_id"));
    m.authorName = stringOr(json, QLatin1StringView("author_name"), QStringLiteral("Unknown"));
    m.authorFirstName = optString(json, QLatin1StringView("author_first_name"));
    m.authorLastName = optString(json, QLatin1StringView("author_last_name"));
    m.authorAvatarUrl = optString(json, QLatin1StringView("author_avatar_url"));
    m.authorIsDeleted = boolOr(json, QLatin1StringView("author_is_deleted"));
    m.text = stringOr(json, QLatin1StringView("text"));

    const QJsonValue mentions = json.value(QLatin1StringView("mentions"));
    // A "mentions" value that is not a list is ignored, and elements of other kinds are kept as
    // text.
    if (mentions.isArray())
        for (const QJsonValue &item : mentions.toArray()) m.mentions.append(textFormOf(item));
    const QJsonValue details = json.value(QLatin1StringView("mention_details"));
    // The list itself is optional and ignored when of another kind, but an element that is not an
    // object fails the whole message.
    if (details.isArray())
        for (const QJsonValue &item : details.toArray())
            m.mentionDetails.append(MentionDetail::fromJson(requireObjectItem(item, "mention_details")));

    std::optional<QJsonObject> embedded;
    // Just the first key holding a value is looked at: if "parent_preview" is a plain text, an
    // object under "parent_message" is not used.
    if (const QJsonValue value = firstPresent(json, {"parent_preview", "parent_message", "reply_to", "parent"}); value.isObject())
        embedded = value.toObject();
    // Set before and apart from the preview, so the link to the parent remains when the preview
    // cannot be read.
    m.parentMessageId = parentIdOf(json, embedded);
    if (embedded) {
        QJsonObject inner = *embedded;
        // Stripping the parent keys ends the recursion after one level. The keys for the parent's
        // own parent id stay, so the parent still knows which message it answers.
        for (const char *key : kEmbeddedParentKeys) inner.remove(QLatin1StringView(key));
        try {
            m.parentMessage = std::make_shared<const Message>(fromJson(inner, clock));
        } catch (...) {
            m.parentMessage.reset();  // a broken preview never fails the message around it
        }
    }

    const auto sent = firstTime(json, {"sent_at", "sentAt", "created_at", "createdAt"});
    // A message with no time is stamped with the present moment, in local time either way. Passing
    // a clock makes this repeatable, and the embedded parent gets the same clock; a null clock
    // means system time.
    m.sentAt = sent ? *sent : (clock ? clock->now().toLocalTime() : QDateTime::currentDateTime());
    m.status = messageStatusFromString(optString(json, QLatin1StringView("status")));
    m.isDeleted = boolOr(json, QLatin1StringView("is_deleted"));
    m.editedAt = firstTime(json, {"edited_at", "editedAt"});
    m.modifiedAt = firstTime(json, {"modified_at", "modifiedAt"});

    if (const QJsonValue list = firstPresent(json, {"delivery_statuses", "deliveryStatuses"}); list.isArray()) {
        QList<DeliveryStatus> statuses;
        for (const QJsonValue &item : list.toArray())
            statuses.append(DeliveryStatus::fromJson(requireObjectItem(item, "delivery_statuses")));
        // Set just when the row has a list, so an empty list stays distinct from none: toJson
        // writes "delivery_statuses" for the first and omits it for the second.
        m.deliveryStatuses = statuses;
    }
    if (const auto key = firstPresentKey(json, {"delivery_status", "deliveryStatus"}))
        m.deliveryStatus = DeliveryStatus::fromJson(requireObject(json, *key));

    // A nested thread object wins and the flat keys are then not read. The fallback may borrow the
    // message text as title, so m.text has to be filled before this point.
    if (const QJsonValue thread = json.value(QLatin1StringView("thread")); thread.isObject())
        m.thread = ThreadInfo::fromJson(thread.toObject());
    else
        m.thread = flatThreadOf(json, m.text);

    if (const QJsonValue list = json.value(QLatin1StringView("attachments")); list.isArray()) {
        for (const QJsonValue &item : list.toArray()) {
            // Unlike mention details, stray elements here are skipped and the message is still
            // read.
            if (!item.isObject()) continue;
            const QJsonObject map = item.toObject();
            // Exactly "meme" selects the meme list; an object with another type, or none, is read
            // as a file.
            if (map.value(QLatin1StringView("type")) == QLatin1StringView("meme")) m.memeAttachments.append(MemeAttachment::fromJson(map));
            else m.attachments.append(FileAttachment::fromJson(map));
        }
    }
    // The count is read on its own and not derived from the list, so the two may differ.
    m.reactionCount = intOr(json, QLatin1StringView("reaction_count"));
    if (const QJsonValue list = json.value(QLatin1StringView("reactions")); list.isArray())
        for (const QJsonValue &item : list.toArray())
            if (item.isObject()) m.reactions.append(ReactionSummary::fromJson(item.toObject()));

    m.authorType = optString(json, QLatin1StringView("author_type"));
    m.authorSubtype = optString(json, QLatin1StringView("author_subtype"));
    // These two are lenient: a number here counts as absent, whereas in "author_type" it would
    // fail the message.
    m.botMetadataJson = lenientText(json, "bot_metadata_json");
    m.severity = lenientText(json, "severity");
    m.isSystem = boolOr(json, QLatin1StringView("is_system"));
    m.systemType = optString(json, QLatin1StringView("system_type"));
    if (const QJsonValue data = json.value(QLatin1StringView("system_data")); data.isObject()) m.systemData = data.toObject();
    return m;
}

// Writes one spelling per key. Identity, text, mentions, status and the parent id are written each
// time; the flags for a deleted author and a system message appear just when true, and optional
// parts when set. agentRun is neither written here nor read by fromJson, so it does not survive a
// round trip.
QJsonObject Message::toJson() const {
    QJsonObject out;
    out.insert("message_id", id);
    out.insert("conversation_id", conversationId);
    putOptional(out, "space_id", spaceId);
    out.insert("msg_index", msgIndex);
    out.insert("author_id", authorId);
    out.insert("author_name", authorName);
    putOptional(out, "author_first_name", authorFirstName);
    putOptional(out, "author_last_name", authorLastName);
    putOptional(out, "author_avatar_url", authorAvatarUrl);
    if (authorIsDeleted) out.insert("author_is_deleted", true);
    out.insert("text", text);
    out.insert("mentions", QJsonArray::fromStringList(mentions));
    QJsonArray details;
    for (const MentionDetail &d : mentionDetails) details.append(d.toJson());
    out.insert("mention_details", details);
    // Written as an explicit null when there is no parent; fromJson treats that null as absent.
    out.insert("parent_message_id", parentMessageId ? QJsonValue(*parentMessageId) : QJsonValue(QJsonValue::Null));
    out.insert("sent_at", wireTime(sentAt));
    out.insert("status", messageStatusName(status));
    out.insert("is_deleted", isDeleted);
    if (editedAt) out.insert("edited_at", wireTime(*editedAt));
    if (modifiedAt) out.insert("modified_at", wireTime(*modifiedAt));
    if (deliveryStatuses) {
        QJsonArray list;
        for (const DeliveryStatus &d : *deliveryStatuses) list.append(d.toJson());
        out.insert("delivery_statuses", list);
    }
    if (deliveryStatus) out.insert("delivery_status", deliveryStatus->toJson());
    // Writes the parent with whatever parent it holds in turn, though reading the result back
    // keeps one level.
    if (parentMessage) out.insert("parent_message", parentMessage->toJson());
    if (thread) out.insert("thread", thread->toJson());
    if (hasAttachments()) {
        QJsonArray list;
        // Both kinds share one list, files first, so a message read as meme, file is written as
        // file, meme. Order within a kind is kept.
        for (const FileAttachment &a : attachments) list.append(a.toJson());
        for (const MemeAttachment &a : memeAttachments) list.append(a.toJson());
        out.insert("attachments", list);
    }
    if (reactionCount > 0) out.insert("reaction_count", reactionCount);
    if (!reactions.isEmpty()) {
        QJsonArray list;
        for (const ReactionSummary &r : reactions) list.append(r.toJson());
        out.insert("reactions", list);
    }
    putOptional(out, "author_type", authorType);
    putOptional(out, "author_subtype", authorSubtype);
    putOptional(out, "bot_metadata_json", botMetadataJson);
    putOptional(out, "severity", severity);
    if (isSystem) out.insert("is_system", true);
    putOptional(out, "system_type", systemType);
    if (systemData) out.insert("system_data", *systemData);
    return out;
}

// Returns a changed copy and leaves this message as it is. For most fields an unset change means
// "keep", so for example editedAt can be replaced but not cleared this way. agentRun,
// botMetadataJson and severity instead go through applyTo, which is handed the current value and
// yields the new one.
Message Message::copyWith(const Changes &c) const {
    Message m = *this;
    m.agentRun = c.agentRun.applyTo(agentRun);
    if (c.attachments) m.attachments = *c.attachments;
    if (c.authorAvatarUrl) m.authorAvatarUrl = c.authorAvatarUrl;
    if (c.authorName) m.authorName = *c.authorName;
    m.botMetadataJson = c.botMetadataJson.applyTo(botMetadataJson);
    if (c.deliveryStatuses) m.deliveryStatuses = c.deliveryStatuses;
    if (c.editedAt) m.editedAt = c.editedAt;
    if (c.isDeleted) m.isDeleted = *c.isDeleted;
    if (c.memeAttachments) m.memeAttachments = *c.memeAttachments;
    if (c.mentionDetails) m.mentionDetails = *c.mentionDetails;
    // Count and list are changed independently; a caller that replaces the reactions must pass the
    // matching count as well.
    if (c.reactionCount) m.reactionCount = *c.reactionCount;
    if (c.reactions) m.reactions = *c.reactions;
    m.severity = c.severity.applyTo(severity);
    if (c.status) m.status = *c.status;
    if (c.text) m.text = *c.text;
    if (c.thread) m.thread = c.thread;
    return m;
}

QString Message::authorDisplayName() const {
    QStringList parts;
    if (authorFirstName && !authorFirstName->isEmpty()) parts.append(*authorFirstName);
    if (authorLastName && !authorLastName->isEmpty()) parts.append(*authorLastName);
    // Joining just the non-empty parts avoids a stray space when one is missing; authorName serves
    // when both are.
    return parts.isEmpty() ? authorName : parts.join(QLatin1Char(' '));
}

// Folds the statuses of the recipients into one. A failure outranks a read, and a read outranks
// sent; the message's own status is the answer when the entries settle nothing, except that an own
// status of read wins at once.
MessageStatus Message::deliveryStatusSummary() const {
    if (status == MessageStatus::read) return MessageStatus::read;
    if (!deliveryStatuses || deliveryStatuses->isEmpty()) return status;
    bool any = false, anyRead = false, anySent = false;
    for (const DeliveryStatus &d : *deliveryStatuses) {
        // The author's own entry says nothing about recipients; a list holding just that entry
        // falls back to the message status.
        if (d.recipientId == authorId) continue;
        any = true;
        // Returns at once, so read followed by failed gives failed. With no failure, one reader
        // among three recipients is enough for read.
        if (d.status == MessageStatus::failed) return MessageStatus::failed;
        anyRead |= d.status == MessageStatus::read;
        // Delivered is folded into sent, so one delivered entry and one pending entry give sent.
        anySent |= d.status == MessageStatus::sent || d.status == MessageStatus::delivered;
    }
    if (!any) return status;
    if (anyRead) return MessageStatus::read;
    if (anySent) return MessageStatus::sent;
    return status;
}

bool Message::isMentioned(const QString &userId) const {
    if (mentions.contains(userId)) return true;
    for (const MentionDetail &d : mentionDetails) {
        // These mentions match whatever user is asked about. A "tag" mention does not count here,
        // as it names a tag and not its members.
        if (d.type == QLatin1StringView("all") || d.type == QLatin1StringView("here")) return true;
        if (d.type == QLatin1StringView("user") && d.targetId == userId) return true;
    }
    return false;
}

QString Message::toString() const {
    // Passing the three texts in one arg call replaces the markers in a single pass, so a "%3"
    // inside an author's name stays as it is.
    return QStringLiteral("Message(id: %1, author: %2, index: %3)").arg(id, authorName, QString::number(msgIndex));
}

} // namespace vintorra
