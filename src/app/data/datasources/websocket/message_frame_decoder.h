#pragma once

#include "data/datasources/websocket/frame_decoder.h"
#include "domain/entities/conversation_frames.h"
#include "domain/entities/message_frames.h"

namespace vintorra {

class Clock;

// The message events: "message.*", "conversation.read" and "thread.created". A frame that lacks a
// key its type needs is dropped quietly; a key of the wrong JSON kind fails the frame (the router
// logs and drops it). Every open message list hears these signals and keeps what concerns it; the
// conversation lists hear what moves their counters (a new message, a read, a reaction on someone's
// message, a thread's reply counts) from the same frames, read here once.
class MessageFrameDecoder final : public FrameDecoder {
    Q_OBJECT
public:
    explicit MessageFrameDecoder(const Clock &clock, QObject *parent = nullptr);

    void decode(const QString &type, const QJsonObject &frame) override;

    // Timestamps of the message events: ISO-8601 text, or {"seconds", "nanos"} (milliseconds kept).
    static std::optional<QDateTime> parseTimestamp(const QJsonValue &value);

Q_SIGNALS:
    void messageArrived(const vintorra::Message &message);
    void deliveryChanged(const vintorra::MessageDeliveryFrame &frame);
    void conversationRead(const vintorra::ConversationReadFrame &frame);
    void messageEdited(const vintorra::MessageEditedFrame &frame);
    void messageDeleted(const vintorra::MessageRefFrame &frame);
    void mentionRead(const vintorra::MessageRefFrame &frame);
    void threadUpdated(const vintorra::MessageThreadFrame &frame);
    void threadCreated(const vintorra::ThreadCreatedFrame &frame);
    void attachmentUpdated(const vintorra::AttachmentUpdatedFrame &frame);
    void reactionsUpdated(const vintorra::ReactionsUpdatedFrame &frame);
    void presetsUpdated(const QString &spaceId);
    // For the conversation lists' counters: "message.new" and "message.reaction.updated" as they
    // read them.
    void conversationMessageArrived(const vintorra::IncomingMessageFrame &frame);
    void reactionAttentionChanged(const vintorra::ReactionAttentionFrame &frame);

private:
    void decodeEdited(const QJsonObject &payload, bool allowNested);
    void decodeDeleted(const QJsonObject &payload, bool allowNested);

    const Clock &m_clock;
};

} // namespace vintorra
