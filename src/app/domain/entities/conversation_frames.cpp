/*
 * Turns service payloads into typed frames for pinned threads, incoming messages and reactions.
 * Each reader goes through its fields before it tests for the ids it cannot do without. A missing
 * id therefore gives none, but a value the JSON readers refuse throws, even in a frame that lacks
 * its id.
 */
#include "domain/entities/conversation_frames.h"

#include "core/utils/json_reader.h"

namespace vintorra {

using namespace json;

std::optional<ThreadPinnedFrame> ThreadPinnedFrame::fromJson(const QJsonObject &p) {
    const auto threadId = optString(p, QLatin1StringView("thread_id"));
    const auto conversationId = optString(p, QLatin1StringView("conversation_id"));
    ThreadInfo t;
    t.title = stringOr(p, QLatin1StringView("title"));
    t.replyCount = intOr(p, QLatin1StringView("reply_count"));
    t.unreadCount = intOr(p, QLatin1StringView("unread_count"));
    t.lastAuthorId = optString(p, QLatin1StringView("last_author_id"));
    t.pinnedBy = optString(p, QLatin1StringView("pinned_by"));
    t.pinnedAt = ThreadInfo::parseDateTime(p.value(QLatin1StringView("pinned_at")));
    t.updatedAt = ThreadInfo::parseDateTime(p.value(QLatin1StringView("updated_at")));
    if (!threadId || !conversationId) return std::nullopt;
    t.threadId = *threadId;
    t.lastReadIndex = -1;
    // Not read from the payload: arriving in this frame is itself what marks the thread as pinned.
    t.isPinned = true;
    t.parentConversationId = *conversationId;
    return ThreadPinnedFrame{*threadId, *conversationId, t};
}

std::optional<IncomingMessageFrame> IncomingMessageFrame::fromJson(const QJsonObject &payload) {
    // A payload without a "message" key is taken as the message itself; both reads in
    // payloadOrMessage then look in the same object.
    const QJsonObject message = payload.contains(QLatin1StringView("message"))
                                    ? requireObject(payload, QLatin1StringView("message"))
                                    : payload;
    // A service that names them only inside the message still says which conversation it is.
    auto payloadOrMessage = [&](auto read, const char *key) {
        // The outer value wins, and the test is for presence, not for zero: an outer "msg_index"
        // of 0 beats an inner 5.
        auto value = read(payload, QLatin1StringView(key));
        return value ? value : read(message, QLatin1StringView(key));
    };
    const auto conversationId = payloadOrMessage(optString, "conversation_id");
    IncomingMessageFrame frame;
    frame.msgIndex = payloadOrMessage(optInt, "msg_index");
    frame.spaceId = payloadOrMessage(optString, "space_id");
    frame.authorId = optString(message, QLatin1StringView("author_id"));
    frame.mentions = stringList(message, QLatin1StringView("mentions"));
    for (const QJsonValue &detail : arrayOr(message, QLatin1StringView("mention_details"))) {
        // One entry that is not an object fails the whole frame; it is not skipped.
        if (!detail.isObject()) throw JsonTypeError(QStringLiteral("mention_details[]"), QStringLiteral("object"), kindName(detail));
        const QJsonObject d = detail.toObject();
        frame.mentionDetails.append({stringOr(d, QLatin1StringView("type")), stringOr(d, QLatin1StringView("target_id"))});
    }
    frame.message = message;
    // The conversation id is the one field required here; the message index, space and author may
    // stay absent.
    if (!conversationId) return std::nullopt;
    frame.conversationId = *conversationId;
    return frame;
}

std::optional<ReactionAttentionFrame> ReactionAttentionFrame::fromJson(const QJsonObject &payload) {
    ReactionAttentionFrame frame;
    frame.applied = boolOr(payload, QLatin1StringView("applied"));
    frame.actorId = stringOr(payload, QLatin1StringView("actor_id"));
    frame.messageAuthorId = stringOr(payload, QLatin1StringView("message_author_id"));
    frame.messageMsgIndex = intOr(payload, QLatin1StringView("message_msg_index"));
    const auto conversationId = optString(payload, QLatin1StringView("conversation_id"));
    // A missing conversation id drops the frame, while a missing "applied" just reads as false.
    if (!conversationId) return std::nullopt;
    frame.conversationId = *conversationId;
    return frame;
}

bool IncomingMessageFrame::mentionsUser(const QString &userId) const {
    if (mentions.contains(userId)) return true;
    for (const MentionDetail &d : mentionDetails) {
        if (d.type == QLatin1String("user") && d.targetId == userId) return true;
        // These two kinds address everybody, so the target is not compared and the author is not
        // exempted. A "user" entry for someone else just moves on to the next entry.
        if (d.type == QLatin1String("all") || d.type == QLatin1String("here")) return true;
    }
    return false;
}

} // namespace vintorra
