#pragma once

#include "data/datasources/websocket/frame_decoder.h"
#include "domain/entities/conversation_frames.h"

namespace vintorra {

// The conversation and thread events that change the conversation lists: conversations created,
// renamed and deleted, attention counts, and thread pins and titles. A frame without the keys its
// type needs is ignored quietly; a value of the wrong JSON kind fails the frame (the router logs and
// drops it). The message events that move counters ("message.*", "conversation.read") belong to the
// message feature's decoder.
class ConversationFrameDecoder final : public FrameDecoder {
    Q_OBJECT
public:
    explicit ConversationFrameDecoder(QObject *parent = nullptr);

    void decode(const QString &type, const QJsonObject &frame) override;

Q_SIGNALS:
    void conversationCreated(const vintorra::ConversationCreatedFrame &frame);
    void conversationRenamed(const vintorra::ConversationRenamedFrame &frame);
    void conversationDeleted(const vintorra::ConversationDeletedFrame &frame);
    void attentionCountsChanged(const vintorra::AttentionCountsFrame &frame);
    void threadPinned(const vintorra::ThreadPinnedFrame &frame);
    void threadUnpinned(const vintorra::ThreadUnpinnedFrame &frame);
    void threadTitleUpdated(const vintorra::ThreadTitleFrame &frame);
};

} // namespace vintorra
