/*
 * Carries out message operations over the WebSocket: free functions build the payloads and read
 * the replies, and the repository's coroutines join them around an await. Most operations go
 * through request(), which raises a reply's error text; those that need their own view of the
 * error call the client directly. The public coroutines end in a catch block that hands the
 * current exception to rethrowUnexpected(), which decides whether it passes as it is or is logged
 * and wrapped. Marking a conversation as read also runs under a retry policy. The coroutines use
 * the members after their awaits, so the repository must outlive its running tasks.
 */
#include "data/repositories/message_repository_impl.h"

#include "core/exceptions/api_exception.h"
#include "core/exceptions/retry_policy.h"
#include "core/logging/api_logger.h"
#include "core/utils/clock.h"
#include "core/utils/json_reader.h"
#include "data/datasources/agent_run_metadata_reader.h"
#include "data/datasources/websocket/websocket_client.h"

#include <QDebug>
#include <QJsonArray>

namespace vintorra {

namespace {

const QLatin1StringView kError("error");

// With no payload object the result is empty, so the later checks find no error in it. A send then
// still fails, at the missing "message" object, while operations that expect no data simply
// finish.
QJsonObject messagePayloadOf(const QJsonObject &reply) {
    return json::optObject(reply, QLatin1StringView("payload")).value_or(QJsonObject());
}

QJsonArray mentionArray(const QList<MentionDetail> &details) {
    QJsonArray out;
    for (const MentionDetail &d : details) out.append(d.toJson());
    return out;
}

// A new message names a meme by its whole catalogue item, so the service can store it without a
// look-up; files go as the message will list them.
QJsonObject sentAttachmentJson(const OutgoingAttachment &a) {
    // meme() decides the branch, and file() is dereferenced without a check below. An attachment
    // must therefore hold one of the two.
    if (const MemeAttachment *m = a.meme())
        return {{"type", "meme"},
                {"item_id", m->itemId},
                {"content_type", memeContentTypeName(m->type)},
                {"provider", m->provider},
                {"title", m->title},
                {"original_url", m->originalUrl},
                {"thumbnail_url", m->thumbnailUrl},
                {"width", m->width},
                {"height", m->height},
                {"mime_type", m->mimeType}};
    return a.file()->toJson();
}

// An edit lists what the message keeps as it is stored (a meme by reference or as its file).
QJsonObject keptAttachmentJson(const OutgoingAttachment &a) {
    if (const MemeAttachment *m = a.meme()) return m->toJson();
    return a.file()->toJson();
}

// The writer is passed in because the same attachment looks different in a send and in an edit:
// sendPayload gives sentAttachmentJson, editPayload gives keptAttachmentJson.
QJsonArray attachmentArray(const QList<OutgoingAttachment> &attachments, QJsonObject (*write)(const OutgoingAttachment &)) {
    QJsonArray out;
    for (const OutgoingAttachment &a : attachments) out.append(write(a));
    return out;
}

// Strict reader: one entry that is not an object fails the whole list instead of being skipped.
// The error names the place by key, so a bad entry under "reactions" is reported at "reactions[]".
template <typename Record>
QList<Record> readList(const QJsonObject &payload, QLatin1StringView key) {
    QList<Record> out;
    for (const QJsonValue &item : json::arrayOr(payload, key)) {
        if (!item.isObject())
            throw json::JsonTypeError(QString(key) + QStringLiteral("[]"), QStringLiteral("object"), json::kindName(item));
        out.append(Record::fromJson(item.toObject()));
    }
    return out;
}

// Optional parts are left out when empty, so a plain text message carries just "conversation_id"
// and "text".
QJsonObject sendPayload(const QString &conversationId, const QString &text, const OutgoingMessage &extras) {
    QJsonObject p{{"conversation_id", conversationId}, {"text", text}};
    if (!extras.mentionDetails.isEmpty()) p.insert("mention_details", mentionArray(extras.mentionDetails));
    if (extras.parentMessageId) p.insert("parent_message_id", *extras.parentMessageId);
    if (!extras.attachments.isEmpty()) p.insert("attachments", attachmentArray(extras.attachments, sentAttachmentJson));
    return p;
}

// Each bound is tested for presence, not for value, so an index of 0 is still sent. Nothing here
// keeps the bounds apart: if a query sets several, all of them go into the request.
QJsonObject listPayload(const QString &conversationId, const MessagePageQuery &q) {
    QJsonObject p{{"conversation_id", conversationId}, {"limit", MessageRepository::kPageSize}};
    if (q.beforeMsgIndex) p.insert("before_msg_index", *q.beforeMsgIndex);
    if (q.afterMsgIndex) p.insert("after_msg_index", *q.afterMsgIndex);
    if (q.aroundMsgIndex) p.insert("around_msg_index", *q.aroundMsgIndex);
    if (q.updatedSince) p.insert("updated_since", *q.updatedSince);
    return p;
}

QJsonObject editPayload(const QString &conversationId, const QString &messageId, const QString &text,
                        const QList<OutgoingAttachment> &attachments, bool attachmentsChanged,
                        const QList<MentionDetail> &mentions) {
    QJsonObject p{{"conversation_id", conversationId}, {"message_id", messageId}, {"text", text}};
    if (!mentions.isEmpty()) p.insert("mention_details", mentionArray(mentions));
    // The flag separates "untouched" from "all removed". With false, the list passed in is ignored
    // and neither key is sent; with true and an empty list, the request carries "attachments": []
    // beside the flag.
    if (attachmentsChanged) {
        p.insert("attachments_changed", true);
        p.insert("attachments", attachmentArray(attachments, keptAttachmentJson));
    }
    return p;
}

QJsonObject messageIdPayload(const QString &id) { return {{"message_id", id}}; }
QJsonObject conversationIdPayload(const QString &id) { return {{"conversation_id", id}}; }
QJsonObject spaceIdPayload(const QString &id) { return {{"space_id", id}}; }
QJsonObject togglePayload(const QString &id, const QString &key) { return {{"message_id", id}, {"reaction_key", key}}; }
// The ids go out in the order given, with duplicates kept.
QJsonObject batchPayload(const QString &conversationId, const QStringList &ids) {
    return {{"conversation_id", conversationId}, {"message_ids", QJsonArray::fromStringList(ids)}};
}
QJsonObject presetPayload(const QString &spaceId, const ReactionPreset &p) {
    return {{"space_id", spaceId},
            {"preset", QJsonObject{{"reaction_key", p.reactionKey}, {"reaction_value", p.reactionValue}, {"label", p.label},
                                   {"is_active", p.isActive}}}};
}
QJsonObject markReadPayload(const QString &conversationId, qint64 index) {
    return {{"conversation_id", conversationId}, {"msg_index", index}};
}
// Here a missing conversation is written as an explicit null, unlike the optional keys of the
// other payloads, which are dropped. The limit is fixed at 10 targets.
QJsonObject mentionSearchPayload(const std::optional<QString> &conversationId, const QString &query, const QString &spaceId) {
    return {{"space_id", spaceId},
            {"conversation_id", conversationId ? QJsonValue(*conversationId) : QJsonValue(QJsonValue::Null)},
            {"query", query},
            {"limit", 10}};
}

// Keys in the order the service documents them; empty filters stay out of the request.
QJsonObject messageSearchPayload(const MessageSearchRequest &r) {
    QJsonObject p{{"query", r.query}, {"limit", r.limit}};
    if (!r.spaceIds.isEmpty()) p.insert("space_ids", QJsonArray::fromStringList(r.spaceIds));
    if (!r.conversationId.isEmpty()) p.insert("conversation_id", r.conversationId);
    if (!r.fromUserId.isEmpty()) p.insert("from_user_id", r.fromUserId);
    // False means "no filter", not "without attachments", so the key is sent just for true.
    if (r.hasAttachments) p.insert("has_attachments", true);
    // The cursor is trimmed before the test, so one made of blanks counts as none, and the trimmed
    // form is what is sent.
    if (const QString cursor = r.cursor.trimmed(); !cursor.isEmpty()) p.insert("cursor", cursor);
    return p;
}

// Recognises a rate limit by its wording alone, in any letter case: "Rate Limit Exceeded, wait"
// matches, while "limit reached" does not. A change of these phrases on the service side would
// turn such refusals into ordinary errors.
bool namesRateLimit(const QString &error) {
    const QString lower = error.toLower();
    return lower.contains(QLatin1StringView("rate limit exceeded")) || lower.contains(QLatin1StringView("too many requests"));
}

// The reply of a send: the refusals first, then the stored message.
SendMessageResult readSendReply(const QJsonObject &payload, const QString &conversationId,
                                const std::optional<QString> &parentMessageId, const Clock &clock) {
    const QString error = json::stringOr(payload, kError);
    // Tested before the plain error because this refusal may come with an error text as well; in
    // the other order it would lose its own exception type. Without a text, a default one is used.
    if (json::stringOr(payload, QLatin1StringView("error_code")) == QLatin1StringView("RECIPIENT_DELETED"))
        throw RecipientDeletedException(conversationId, error.isEmpty() ? QStringLiteral("recipient deleted their account") : error);
    if (!error.isEmpty()) throw UnknownApiException(error);
    // An ephemeral reply leaves as an exception because it has no stored message to return. It
    // must be tested before the "message" lookup, which would otherwise report the missing object
    // as a fault.
    if (json::boolOr(payload, QLatin1StringView("ephemeral")))
        throw EphemeralCommandException(json::stringOr(payload, QLatin1StringView("ephemeral_content")), conversationId,
                                        parentMessageId);
    const QJsonValue message = payload.value(QLatin1StringView("message"));
    if (!message.isObject()) throw UnknownApiException(QStringLiteral("Message object not found in response"));
    QJsonObject map = message.toObject();
    // The statuses come beside the message, so they are copied into its map before parsing. An
    // empty or missing list is not copied, which leaves whatever the message object itself carries
    // under that key.
    if (const QJsonValue statuses = payload.value(QLatin1StringView("delivery_statuses"));
        statuses.isArray() && !statuses.toArray().isEmpty())
        map.insert(QStringLiteral("delivery_statuses"), statuses);
    return SendMessageResult{agentrun::withAgentRun(Message::fromJson(map, &clock))};
}

} // namespace

// The config is kept as the repository's own copy, so later changes to the caller's object have no
// effect here. The client, logger and clock are kept by reference and must outlive the repository.
MessageRepositoryImpl::MessageRepositoryImpl(WebSocketClient &client, ApiConfig config, const ApiLogger &logger, Clock &clock)
    : m_client(client), m_config(std::move(config)), m_logger(logger), m_clock(clock) {}

// Call this only from inside a catch block: the bare throw picks up the exception being handled,
// and with none active the program terminates. It never returns, which is why coroutines with a
// result need no co_return after their handlers.
void MessageRepositoryImpl::rethrowUnexpected(const QString &prefix) const {
    try {
        throw;
    } catch (const ApiException &) {
        // Rethrows the original object, so its exact type survives and the prefix is not added to
        // it.
        throw;
    } catch (...) {
        const QString text = prefix + currentErrorText(std::current_exception());
        m_logger.logError(text);
        throw UnknownApiException(text);
    }
}

// Neither logs nor adds a prefix; both are left to the caller's handler. The reply's error text
// becomes the exception text word for word.
QCoro::Task<QJsonObject> MessageRepositoryImpl::request(QString type, QJsonObject payload) {
    const QJsonObject reply = co_await m_client.send(type, std::move(payload), m_config.requestTimeout);
    const QJsonObject body = messagePayloadOf(reply);
    if (const QString error = json::stringOr(body, kError); !error.isEmpty()) throw UnknownApiException(error);
    co_return body;
}

QCoro::Task<SendMessageResult> MessageRepositoryImpl::sendMessage(QString conversationId, QString text, OutgoingMessage extras) {
    try {
        const QJsonObject payload = sendPayload(conversationId, text, extras);
        // Uses the client directly because request() would raise the error text before
        // readSendReply could look at "error_code".
        const QJsonObject reply = co_await m_client.send(QStringLiteral("message.send"), payload, m_config.requestTimeout);
        co_return readSendReply(messagePayloadOf(reply), conversationId, extras.parentMessageId, m_clock);
    } catch (...) {
        rethrowUnexpected(QStringLiteral("Failed to send message: "));
    }
}

QCoro::Task<QList<Message>> MessageRepositoryImpl::loadMessages(QString conversationId, MessagePageQuery query) {
    try {
        const QJsonObject body = co_await request(QStringLiteral("message.list"), listPayload(conversationId, query));
        QList<Message> out;
        for (const QJsonValue &item : json::arrayOr(body, QLatin1StringView("messages"))) {
            if (!item.isObject())
                throw json::JsonTypeError(QStringLiteral("messages[]"), QStringLiteral("object"), json::kindName(item));
            const QJsonObject map = item.toObject();
            // A refused message is dropped with a warning and the rest of the page is kept, so the
            // result can be shorter than the reply. An entry that is not an object at all fails
            // the whole page instead.
            if (const std::optional<QString> refusal = Message::refusalOf(map)) {
                qWarning().noquote() << QStringLiteral("MessageRepository: dropped %1 from a page of %2").arg(*refusal, conversationId);
                continue;
            }
            out.append(agentrun::withAgentRun(Message::fromJson(map, &m_clock)));
        }
        co_return out;
    } catch (...) {
        rethrowUnexpected(QStringLiteral("Failed to load messages: "));
    }
}

QCoro::Task<> MessageRepositoryImpl::editMessage(QString conversationId, QString messageId, QString text,
                                                 QList<OutgoingAttachment> attachments, bool attachmentsChanged,
                                                 QList<MentionDetail> mentionDetails) {
    try {
        co_await request(QStringLiteral("message.edit"),
                         editPayload(conversationId, messageId, text, attachments, attachmentsChanged, mentionDetails));
    } catch (...) {
        rethrowUnexpected(QStringLiteral("Failed to edit message: "));
    }
}

QCoro::Task<> MessageRepositoryImpl::deleteMessage(QString messageId) {
    try {
        co_await request(QStringLiteral("message.delete"), messageIdPayload(messageId));
    } catch (...) {
        rethrowUnexpected(QStringLiteral("Failed to delete message: "));
    }
}

QCoro::Task<QList<ReactionSummary>> MessageRepositoryImpl::toggleReaction(QString messageId, QString reactionKey) {
    try {
        // The result is the reaction list from the reply; no new state is worked out on this side.
        const QJsonObject body = co_await request(QStringLiteral("message.reaction.toggle"), togglePayload(messageId, reactionKey));
        co_return readList<ReactionSummary>(body, QLatin1StringView("reactions"));
    } catch (...) {
        rethrowUnexpected(QStringLiteral("Failed to toggle reaction: "));
    }
}

QCoro::Task<QList<ReactionSummary>> MessageRepositoryImpl::getMessageReactions(QString messageId) {
    try {
        const QJsonObject body = co_await request(QStringLiteral("message.reaction.list"), messageIdPayload(messageId));
        co_return readList<ReactionSummary>(body, QLatin1StringView("reactions"));
    } catch (...) {
        rethrowUnexpected(QStringLiteral("Failed to get message reactions: "));
    }
}

QCoro::Task<QHash<QString, QList<ReactionSummary>>> MessageRepositoryImpl::getMessageReactionsBatch(QString conversationId,
                                                                                                     QStringList messageIds) {
    try {
        const QJsonObject body =
            co_await request(QStringLiteral("message.reaction.list_batch"), batchPayload(conversationId, messageIds));
        QHash<QString, QList<ReactionSummary>> out;
        for (const QJsonValue &item : json::arrayOr(body, QLatin1StringView("items"))) {
            if (!item.isObject())
                throw json::JsonTypeError(QStringLiteral("items[]"), QStringLiteral("object"), json::kindName(item));
            const QJsonObject map = item.toObject();
            // Keyed by message id, so if the reply names an id twice the later entry replaces the
            // earlier one. Requested ids that the reply leaves out have no entry in the hash, and
            // callers must allow for that.
            out.insert(json::stringOr(map, QLatin1StringView("message_id")), readList<ReactionSummary>(map, QLatin1StringView("reactions")));
        }
        co_return out;
    } catch (...) {
        rethrowUnexpected(QStringLiteral("Failed to get message reactions batch: "));
    }
}

QCoro::Task<QList<ReactionPreset>> MessageRepositoryImpl::getReactionPresets(QString spaceId) {
    try {
        const QJsonObject body = co_await request(QStringLiteral("message.reaction.presets"), spaceIdPayload(spaceId));
        co_return readList<ReactionPreset>(body, QLatin1StringView("presets"));
    } catch (...) {
        rethrowUnexpected(QStringLiteral("Failed to get reaction presets: "));
    }
}

QCoro::Task<ReactionPreset> MessageRepositoryImpl::upsertReactionPreset(QString spaceId, ReactionPreset preset) {
    try {
        const QJsonObject body = co_await request(QStringLiteral("message.reaction.preset.upsert"), presetPayload(spaceId, preset));
        // The returned preset is read from the reply, not echoed from the argument, so a reply
        // without one counts as a failure even though it carried no error.
        const auto stored = json::optObject(body, QLatin1StringView("preset"));
        if (!stored) throw UnknownApiException(QStringLiteral("No preset in upsert response"));
        co_return ReactionPreset::fromJson(*stored);
    } catch (...) {
        rethrowUnexpected(QStringLiteral("Failed to upsert reaction preset: "));
    }
}

// One attempt of markAsRead. A refusal in the reply must be thrown here, as the retry policy would
// otherwise take the attempt for a success.
QCoro::Task<> MessageRepositoryImpl::markAsReadOnce(QString conversationId, qint64 msgIndex) {
    const QJsonObject reply =
        co_await m_client.send(QStringLiteral("message.mark_read"), markReadPayload(conversationId, msgIndex), m_config.requestTimeout);
    if (const QString error = json::stringOr(messagePayloadOf(reply), kError); !error.isEmpty())
        throw UnknownApiException(QStringLiteral("markAsRead server error: ") + error);
}

QCoro::Task<> MessageRepositoryImpl::markAsRead(QString conversationId, qint64 msgIndex) {
    RetryPolicy policy;  // 3 attempts, 2 s then 4 s, no jitter
    // Each call starts a fresh task, since a finished coroutine cannot be run again. The lambda is
    // no coroutine itself: it passes its captures by value to markAsReadOnce, whose own frame then
    // holds them.
    std::function<QCoro::Task<>()> attempt = [this, conversationId, msgIndex]() { return markAsReadOnce(conversationId, msgIndex); };
    try {
        co_await policy.execute<void>(m_clock, std::move(attempt));
    } catch (...) {
        const QString error = currentErrorText(std::current_exception());
        // The error is filled in last, so percent signs in its text are not taken for places still
        // to be filled.
        m_logger.logError(QStringLiteral("markAsRead failed after retries for %1:%2: %3").arg(conversationId).arg(msgIndex).arg(error));
        // Reported to the caller so the mark stays where it was and is tried again later.
        rethrowUnexpected(QString());
    }
}

QCoro::Task<> MessageRepositoryImpl::markMentionRead(QString messageId) {
    try {
        co_await request(QStringLiteral("message.mark_mention_read"), messageIdPayload(messageId));
    } catch (...) {
        m_logger.logError(QStringLiteral("Failed to mark mention as read: ") + currentErrorText(std::current_exception()));
        // The empty prefix leaves the error text as it is; the line logged above already names the
        // operation.
        rethrowUnexpected(QString());
    }
}

QCoro::Task<> MessageRepositoryImpl::markAttentionSeen(QString conversationId) {
    try {
        const QJsonObject reply = co_await m_client.send(QStringLiteral("conversation.attention_seen"),
                                                         conversationIdPayload(conversationId), m_config.requestTimeout);
        // The prefix is written into this exception by hand because rethrowUnexpected() adds its
        // own just to errors that are not an ApiException.
        if (const QString error = json::stringOr(messagePayloadOf(reply), kError); !error.isEmpty())
            throw UnknownApiException(QStringLiteral("Failed to mark attention as seen: ") + error);
    } catch (...) {
        rethrowUnexpected(QStringLiteral("Failed to mark attention as seen: "));
    }
}

QCoro::Task<QList<MentionTarget>> MessageRepositoryImpl::searchMentions(std::optional<QString> conversationId, QString query,
                                                                       QString spaceId) {
    try {
        const QJsonObject body =
            co_await request(QStringLiteral("message.search_mentions"), mentionSearchPayload(conversationId, query, spaceId));
        co_return readList<MentionTarget>(body, QLatin1StringView("targets"));
    } catch (...) {
        rethrowUnexpected(QStringLiteral("Failed to search mentions: "));
    }
}

QCoro::Task<SearchMessagesPage> MessageRepositoryImpl::searchMessages(MessageSearchRequest search) {
    try {
        // Sent without request(), which would turn every refusal into an UnknownApiException
        // before its wording could be checked for a rate limit.
        const QJsonObject reply =
            co_await m_client.send(QStringLiteral("search.messages"), messageSearchPayload(search), m_config.requestTimeout);
        const QJsonObject body = messagePayloadOf(reply);
        if (const QString error = json::stringOr(body, kError); !error.isEmpty()) {
            // The refusal goes up as the rate-limit kind with no wait of its own: the search holds
            // its own cooldown for it.
            if (namesRateLimit(error)) throw RateLimitException(QStringLiteral("Rate limit exceeded"), std::nullopt, std::nullopt);
            throw UnknownApiException(error);
        }
        co_return SearchMessagesPage::fromJson(body, &m_clock);
    } catch (...) {
        rethrowUnexpected(QStringLiteral("Failed to search messages: "));
    }
}

} // namespace vintorra
