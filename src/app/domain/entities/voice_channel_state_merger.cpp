/*
 * Merges in two passes: it first indexes the current runtimes that have a sync time, then walks
 * the fresh list and looks each channel up by id.
 */
#include "domain/entities/voice_channel_state_merger.h"

#include <QHash>

namespace vintorra {

QList<Conversation> VoiceChannelStateMerger::mergeRuntimeFromLocal(const QList<Conversation> &fresh,
                                                                   const QList<Conversation> &current) {
    if (current.isEmpty()) return fresh;
    QHash<QString, VoiceRuntime> synced;
    for (const Conversation &channel : current)
        if (channel.voiceRuntime && channel.voiceRuntime->syncedAt) synced.insert(channel.id, *channel.voiceRuntime);
    if (synced.isEmpty()) return fresh;
    QList<Conversation> out;
    out.reserve(fresh.size());
    for (const Conversation &channel : fresh) {
        const auto kept = synced.constFind(channel.id);
        if (kept == synced.constEnd()) {
            out.append(channel);
            continue;
        }
        // The index holds just runtimes with a sync time, so kept->syncedAt can be dereferenced.
        // The comparison is strict: on equal times the current runtime is kept.
        const bool ownIsNewer = channel.voiceRuntime && channel.voiceRuntime->syncedAt &&
                                *channel.voiceRuntime->syncedAt > *kept->syncedAt;
        Conversation merged = channel;
        // Replaces the runtime as a whole, counts and preview included; the channel's other fields
        // stay as loaded.
        if (!ownIsNewer) merged.voiceRuntime = *kept;
        out.append(std::move(merged));
    }
    return out;
}

} // namespace vintorra
