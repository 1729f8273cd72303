/*
 * Turns conversation and thread frames into typed signals for the conversation lists. The
 * constructor claims the type strings with the base class, and decode() compares the incoming type
 * with the same constants, so a new type needs both a claim and a branch. Each branch reads its
 * fields first and emits at most one signal, which keeps a value that fails to parse from leaving
 * a half-reported event.
 */
#include "data/datasources/websocket/conversation_frame_decoder.h"

#include "core/utils/json_reader.h"

namespace vintorra {

namespace {

const QString kCreated = QStringLiteral("conversation.created");
const QString kUpdated = QStringLiteral("conversation.updated");
const QString kDeleted = QStringLiteral("conversation.deleted");
const QString kUnreadCounts = QStringLiteral("conversation.unread_counts");
const QString kUnreadCountsUpdated = QStringLiteral("conversation.unread_counts.updated");
const QString kThreadPinned = QStringLiteral("thread.pinned");
const QString kThreadUnpinned = QStringLiteral("thread.unpinned");
const QString kThreadTitle = QStringLiteral("thread.title_updated");

std::optional<QString> text(const QJsonObject &payload, const char *key) {
    return json::optString(payload, QLatin1StringView(key));
}

qint64 count(const QJsonObject &payload, const char *key) { return json::intOr(payload, QLatin1StringView(key)); }

} // namespace

ConversationFrameDecoder::ConversationFrameDecoder(QObject *parent)
    : FrameDecoder(QStringLiteral("conversations"),
                   {kCreated, kUpdated, kDeleted, kUnreadCounts, kUnreadCountsUpdated, kThreadPinned, kThreadUnpinned,
                    kThreadTitle},
                   parent) {}

// For example, "conversation.updated" with conversation_id "c1" and name "Ops" emits
// conversationRenamed({c1, Ops}); without the name it emits nothing and does not throw.
void ConversationFrameDecoder::decode(const QString &type, const QJsonObject &frame) {
    // The thread frames read a missing payload as an empty one (and then lack their ids).
    const bool threadFrame = type.startsWith(QLatin1String("thread."));
    const auto payload = json::optObject(frame, QLatin1StringView("payload"));
    if (!payload && !threadFrame) return;
    const QJsonObject p = payload.value_or(QJsonObject{});

    if (type == kCreated) {
        const auto spaceId = text(p, "space_id");
        ConversationCreatedFrame created;
        created.isDirect = json::boolOr(p, QLatin1StringView("is_direct"));
        created.conversationId = text(p, "conversation_id");
        // The full record is parsed only for a non-direct conversation with an id; otherwise
        // listeners find `conversation` as it was default-constructed. This runs before the space
        // check, so a record that throws fails the frame even if space_id is missing.
        if (!created.isDirect && created.conversationId) created.conversation = Conversation::fromJson(p);
        if (!spaceId) return;
        created.spaceId = *spaceId;
        Q_EMIT conversationCreated(created);
    } else if (type == kUpdated) {
        const auto id = text(p, "conversation_id");
        const auto name = text(p, "name");
        if (id && name) Q_EMIT conversationRenamed({*id, *name});
    } else if (type == kDeleted) {
        const auto id = text(p, "conversation_id");
        const auto spaceId = text(p, "space_id");
        // Only the conversation id is required; the space id goes on as an optional, so listeners
        // must cope without it.
        if (id) Q_EMIT conversationDeleted({*id, spaceId});
    } else if (type == kUnreadCounts || type == kUnreadCountsUpdated) {
        const auto id = text(p, "conversation_id");
        const AttentionCountsFrame counts{id.value_or(QString()), count(p, "reply_count"), count(p, "reaction_count"),
                                          count(p, "attention_cursor_msg_index")};
        if (id) Q_EMIT attentionCountsChanged(counts);
    } else if (type == kThreadPinned) {
        // Which keys a pin needs is decided by fromJson(); an empty result means no signal.
        if (const auto pinned = ThreadPinnedFrame::fromJson(p)) Q_EMIT threadPinned(*pinned);
    } else if (type == kThreadUnpinned) {
        const auto threadId = text(p, "thread_id");
        const auto conversationId = text(p, "conversation_id");
        if (threadId && conversationId) Q_EMIT threadUnpinned({*threadId, *conversationId});
    } else if (type == kThreadTitle) {
        const auto threadId = text(p, "thread_id");
        const auto title = text(p, "title");
        if (threadId && title) Q_EMIT threadTitleUpdated({*threadId, *title});
    }
}

} // namespace vintorra
