#pragma once

#include <QString>

namespace vintorra {

// Tells the service that a conversation's (or a thread's) reply and reaction attention was seen,
// without waiting for the answer. The messages area, which speaks "conversation.attention_seen",
// registers one; the counters and the thread holder call it.
class AttentionSeenReporter {
public:
    virtual ~AttentionSeenReporter() = default;
    virtual void reportAttentionSeen(const QString &conversationId) = 0;
};

} // namespace vintorra
