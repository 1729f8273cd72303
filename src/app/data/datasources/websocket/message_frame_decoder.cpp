/*
 * Reads message, conversation and thread frames into typed structs and emits them as signals.
 * Decode picks a branch by type, tests the needed keys, fills the struct and emits last, so a
 * frame that throws while being read has not reached any listener in part. Edits and deletions go
 * through helpers that also accept the event wrapped in a "message" object. New messages and
 * reaction updates can feed two signals from one frame, one for the message lists and one for the
 * conversation counters.
 */
#include "data/datasources/websocket/message_frame_decoder.h"

#include "core/utils/clock.h"
#include "core/utils/json_reader.h"
#include "data/datasources/agent_run_metadata_reader.h"

#include <QJsonArray>

#include <stdexcept>

namespace vintorra {

using namespace vintorra::json;

namespace {

// The claim made to the router. Decode compares against its own literals, so a new type has to be
// added in both places.
const QStringList kTypes = {
    QStringLiteral("message.new"),        QStringLiteral("message.delivered"),         QStringLiteral("message.read"),
    QStringLiteral("conversation.read"),  QStringLiteral("message.failed"),            QStringLiteral("message.edited"),
    QStringLiteral("message.deleted"),    QStringLiteral("message.mention_read"),      QStringLiteral("message.update"),
    QStringLiteral("thread.created"),     QStringLiteral("message.attachment_updated"), QStringLiteral("message.reaction.updated"),
    QStringLiteral("message.reaction.presets.updated"),
};

// Null counts as missing, while zero, false and empty text count as present: a "last_read_index"
// of 0 passes. The test says nothing about the kind of the value; the require calls that follow it
// do that, by throwing.
bool has(const QJsonObject &payload, const char *key) {
    const QJsonValue v = payload.value(QLatin1StringView(key));
    return !v.isUndefined() && !v.isNull();
}

} // namespace

// The clock is kept by reference and used for each new message, so it must outlive the decoder.
MessageFrameDecoder::MessageFrameDecoder(const Clock &clock, QObject *parent)
    : FrameDecoder(QStringLiteral("messages"), kTypes, parent), m_clock(clock) {}

// Gives none for a value it cannot read instead of throwing, so a bad time does not cost the
// frame. Text keeps the time zone it was written with, while the object form is converted to local
// time; compare results as instants, not as displayed fields.
std::optional<QDateTime> MessageFrameDecoder::parseTimestamp(const QJsonValue &value) {
    if (value.isString()) {
        QDateTime t = QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
        if (!t.isValid()) return std::nullopt;
        return t;
    }
    if (value.isObject()) {
        const QJsonObject map = value.toObject();
        const QJsonValue seconds = map.value(QLatin1StringView("seconds"));
        if (!isInteger(seconds)) return std::nullopt;
        qint64 ms = seconds.toInteger() * 1000;
        // The division cuts to whole milliseconds: 1700000000 seconds with 123456789 nanos give
        // 1700000000000 + 123 = 1700000000123. Nanos that are missing or not an integer add
        // nothing.
        if (const QJsonValue nanos = map.value(QLatin1StringView("nanos")); isInteger(nanos)) ms += nanos.toInteger() / 1'000'000;
        return QDateTime::fromMSecsSinceEpoch(ms).toLocalTime();
    }
    return std::nullopt;
}

void MessageFrameDecoder::decode(const QString &type, const QJsonObject &frame) {
    const QJsonValue payloadValue = frame.value(QLatin1StringView("payload"));
    // Returns without throwing, so the router has nothing to log for such a frame.
    if (!payloadValue.isObject()) return;  // not a message event of any shape
    const QJsonObject payload = payloadValue.toObject();

    if (type == QLatin1StringView("message.new")) {
        const QJsonValue inner = payload.value(QLatin1StringView("message"));
        // The message is either nested under "message" or is the payload itself. Once the key
        // exists it must hold an object: even null throws below, unlike the optional keys
        // elsewhere, so a broken wrapper is not mistaken for a flat message.
        const QJsonObject map = payload.contains(QLatin1StringView("message")) && inner.isObject() ? inner.toObject() : payload;
        if (payload.contains(QLatin1StringView("message")) && !inner.isObject())
            throw JsonTypeError(QStringLiteral("message"), QStringLiteral("object"), kindName(inner));
        // Thrown, so the router logs the frame it drops: nothing of it is shown or counted.
        if (const std::optional<QString> refusal = Message::refusalOf(map)) throw std::runtime_error(refusal->toStdString());
        const Message message = agentrun::withAgentRun(Message::fromJson(map, &m_clock));
        // Read from the whole payload, not from the nested message, and before the first signal.
        // If this read threw after messageArrived, the message would be shown but not counted.
        const std::optional<IncomingMessageFrame> counted = IncomingMessageFrame::fromJson(payload);
        Q_EMIT messageArrived(message);
        if (counted) Q_EMIT conversationMessageArrived(*counted);
    } else if (type == QLatin1StringView("message.delivered") || type == QLatin1StringView("message.read") ||
               type == QLatin1StringView("message.failed")) {
        // Missing ids drop the frame quietly, but an id of the wrong kind throws in requireString.
        // The conversation id is optional and becomes empty text.
        if (!has(payload, "message_id") || !has(payload, "recipient_id")) return;
        MessageDeliveryFrame f;
        f.messageId = requireString(payload, QLatin1StringView("message_id"));
        f.conversationId = stringOr(payload, QLatin1StringView("conversation_id"));
        f.recipientId = requireString(payload, QLatin1StringView("recipient_id"));
        // "message.delivered" enters neither branch below: it keeps this time key and the status
        // that MessageDeliveryFrame starts with.
        const char *timeKey = "delivered_at";
        if (type == QLatin1StringView("message.read")) {
            f.status = MessageStatus::read;
            timeKey = "read_at";
        } else if (type == QLatin1StringView("message.failed")) {
            f.status = MessageStatus::failed;
            timeKey = "failed_at";
            f.errorMessage = optString(payload, QLatin1StringView("error_message"));
        }
        f.at = parseTimestamp(payload.value(QLatin1StringView(timeKey)));
        Q_EMIT deliveryChanged(f);
    } else if (type == QLatin1StringView("conversation.read")) {
        if (!has(payload, "conversation_id") || !has(payload, "reader_id") || !has(payload, "last_read_index")) return;
        ConversationReadFrame f;
        f.conversationId = requireString(payload, QLatin1StringView("conversation_id"));
        f.readerId = requireString(payload, QLatin1StringView("reader_id"));
        f.lastReadIndex = requireInt(payload, QLatin1StringView("last_read_index"));
        f.readAt = parseTimestamp(payload.value(QLatin1StringView("read_at")));
        Q_EMIT conversationRead(f);
    } else if (type == QLatin1StringView("message.edited")) {
        decodeEdited(payload, true);
    } else if (type == QLatin1StringView("message.deleted")) {
        decodeDeleted(payload, true);
    } else if (type == QLatin1StringView("message.mention_read")) {
        if (!has(payload, "message_id") || !has(payload, "conversation_id")) return;
        Q_EMIT mentionRead({requireString(payload, QLatin1StringView("message_id")),
                            requireString(payload, QLatin1StringView("conversation_id"))});
    } else if (type == QLatin1StringView("message.update")) {
        // A "thread" of the wrong kind is dropped quietly here, because the object test stands in
        // for a require call.
        if (!has(payload, "message_id") || !payload.value(QLatin1StringView("thread")).isObject()) return;
        MessageThreadFrame f;
        f.messageId = requireString(payload, QLatin1StringView("message_id"));
        f.conversationId = stringOr(payload, QLatin1StringView("conversation_id"));
        f.thread = ThreadInfo::fromJson(payload.value(QLatin1StringView("thread")).toObject());
        Q_EMIT threadUpdated(f);
    } else if (type == QLatin1StringView("thread.created")) {
        if (!has(payload, "root_message_id") || !has(payload, "thread_id")) return;
        ThreadCreatedFrame f;
        f.rootMessageId = requireString(payload, QLatin1StringView("root_message_id"));
        f.threadId = requireString(payload, QLatin1StringView("thread_id"));
        f.title = stringOr(payload, QLatin1StringView("title"), QStringLiteral("Thread"));
        Q_EMIT threadCreated(f);
    } else if (type == QLatin1StringView("message.attachment_updated")) {
        if (!has(payload, "message_id") || !has(payload, "file_id") || !has(payload, "status")) return;
        AttachmentUpdatedFrame f;
        f.messageId = requireString(payload, QLatin1StringView("message_id"));
        f.conversationId = stringOr(payload, QLatin1StringView("conversation_id"));
        f.fileId = requireString(payload, QLatin1StringView("file_id"));
        const QString status = requireString(payload, QLatin1StringView("status"));
        // Any status other than the two named ones counts as ready, so an unknown value such as
        // "processing" shows the file as ready.
        f.status = status == QLatin1StringView("uploading") ? FileAttachmentStatus::uploading
                   : status == QLatin1StringView("failed")  ? FileAttachmentStatus::failed
                                                            : FileAttachmentStatus::ready;
        f.width = optIntTruncated(payload, QLatin1StringView("width"));
        f.height = optIntTruncated(payload, QLatin1StringView("height"));
        Q_EMIT attachmentUpdated(f);
    } else if (type == QLatin1StringView("message.reaction.updated")) {
        // Read before the id test because a frame without "message_id" can still move the
        // counters. Being read before any emit, a failure here also holds back reactionsUpdated.
        const std::optional<ReactionAttentionFrame> attention = ReactionAttentionFrame::fromJson(payload);
        if (!has(payload, "message_id")) {
            if (attention) Q_EMIT reactionAttentionChanged(*attention);
            return;
        }
        ReactionsUpdatedFrame f;
        f.messageId = requireString(payload, QLatin1StringView("message_id"));
        f.conversationId = stringOr(payload, QLatin1StringView("conversation_id"));
        for (const QJsonValue &item : arrayOr(payload, QLatin1StringView("reactions"))) {
            // One bad entry fails the whole frame, so a shortened list does not replace the
            // reactions already shown.
            if (!item.isObject()) throw JsonTypeError(QStringLiteral("reactions[]"), QStringLiteral("object"), kindName(item));
            f.reactions.append(ReactionSummary::fromJson(item.toObject()));
        }
        Q_EMIT reactionsUpdated(f);
        if (attention) Q_EMIT reactionAttentionChanged(*attention);
    } else if (type == QLatin1StringView("message.reaction.presets.updated")) {
        if (!has(payload, "space_id")) return;
        Q_EMIT presetsUpdated(requireString(payload, QLatin1StringView("space_id")));
    }
}

// Needs all three keys on one level. If one is missing, the nested "message" object is tried once;
// the inner call passes false, so deeper nesting is not followed. When the outer level is
// complete, a nested object is ignored.
void MessageFrameDecoder::decodeEdited(const QJsonObject &payload, bool allowNested) {
    if (!has(payload, "message_id") || !has(payload, "conversation_id") || !has(payload, "text")) {
        if (allowNested && payload.value(QLatin1StringView("message")).isObject())
            decodeEdited(payload.value(QLatin1StringView("message")).toObject(), false);
        return;
    }
    MessageEditedFrame f;
    f.messageId = requireString(payload, QLatin1StringView("message_id"));
    f.conversationId = requireString(payload, QLatin1StringView("conversation_id"));
    f.text = requireString(payload, QLatin1StringView("text"));
    f.editedAt = parseTimestamp(payload.value(QLatin1StringView("edited_at")));
    // An absent list leaves mentionDetails untouched, while an empty array assigns an empty list.
    // Listeners can only tell "not sent" from "now none" if this difference is kept.
    if (const QJsonValue list = payload.value(QLatin1StringView("mention_details")); list.isArray()) {
        QList<MentionDetail> details;
        for (const QJsonValue &item : list.toArray()) {
            if (!item.isObject()) throw JsonTypeError(QStringLiteral("mention_details[]"), QStringLiteral("object"), kindName(item));
            details.append(MentionDetail::fromJson(item.toObject()));
        }
        f.mentionDetails = details;
    }
    // Both lists are assigned together once the array is present: an edit with a single meme also
    // assigns an empty file list. Entries that are not objects are skipped here, whereas a bad
    // mention entry fails the frame.
    if (const QJsonValue list = payload.value(QLatin1StringView("attachments")); list.isArray()) {
        QList<FileAttachment> files;
        QList<MemeAttachment> memes;
        for (const QJsonValue &item : list.toArray()) {
            if (!item.isObject()) continue;
            const QJsonObject map = item.toObject();
            // Only the exact type "meme" selects the meme list; an entry with another type or none
            // is read as a file.
            if (map.value(QLatin1StringView("type")) == QLatin1StringView("meme")) memes.append(MemeAttachment::fromJson(map));
            else files.append(FileAttachment::fromJson(map));
        }
        f.attachments = files;
        f.memeAttachments = memes;
    }
    // Empty text and values of another kind count as no severity.
    const QJsonValue severity = payload.value(QLatin1StringView("severity"));
    const std::optional<QString> severityText =
        severity.isString() && !severity.toString().isEmpty() ? std::optional<QString>(severity.toString()) : std::nullopt;
    // Metadata decides how severity is treated. With text or null metadata, severity is always
    // assigned, so {"bot_metadata_json": null} alone assigns an empty one. With metadata of
    // another kind, severity is left alone even if the frame carries it. Without the metadata key,
    // severity is assigned only when its own key is present.
    if (payload.contains(QLatin1StringView("bot_metadata_json"))) {
        const QJsonValue metadata = payload.value(QLatin1StringView("bot_metadata_json"));
        if (metadata.isString() || metadata.isNull()) {
            f.metadata = MessageEditedFrame::Metadata::given;
            if (metadata.isString() && !metadata.toString().isEmpty()) f.botMetadataJson = metadata.toString();
            // Must follow the assignment above, since the agent run is read from botMetadataJson;
            // for null or empty metadata that field is still as the struct started.
            f.agentRun = agentrun::read(f.botMetadataJson);
            f.severity = severityText ? Patch<QString>(*severityText) : Patch<QString>(std::nullopt);
        } else {
            f.metadata = MessageEditedFrame::Metadata::invalid;
        }
    } else if (payload.contains(QLatin1StringView("severity"))) {
        f.severity = severityText ? Patch<QString>(*severityText) : Patch<QString>(std::nullopt);
    }
    Q_EMIT messageEdited(f);
}

// Follows the nesting rule of decodeEdited with two needed keys: the nested "message" is tried
// once, and only when the outer level lacks an id.
void MessageFrameDecoder::decodeDeleted(const QJsonObject &payload, bool allowNested) {
    if (!has(payload, "message_id") || !has(payload, "conversation_id")) {
        if (allowNested && payload.value(QLatin1StringView("message")).isObject())
            decodeDeleted(payload.value(QLatin1StringView("message")).toObject(), false);
        return;
    }
    Q_EMIT messageDeleted({requireString(payload, QLatin1StringView("message_id")),
                           requireString(payload, QLatin1StringView("conversation_id"))});
}

} // namespace vintorra
