#pragma once

#include "domain/entities/conversation.h"

#include <QList>

namespace vintorra {

// Keeps synced voice runtimes over a reload of the voice-channel list.
class VoiceChannelStateMerger {
public:
    VoiceChannelStateMerger() = delete;

    // A freshly loaded channel takes the synced runtime of the current channel with the same id
    // (the later one when an id repeats), unless its own runtime was synced later; channels without
    // a synced runtime stay as loaded. The order is that of the fresh list.
    static QList<Conversation> mergeRuntimeFromLocal(const QList<Conversation> &fresh,
                                                     const QList<Conversation> &current);
};

} // namespace vintorra
