#pragma once

#include "core/exceptions/result.h"
#include "domain/entities/message.h"
#include "domain/entities/message_frames.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

#include <qcoro/qcorotask.h>

namespace vintorra {

class MessagesProvider;

// Reactions of a list's messages (optimistic toggles reconciled with the service, batch loads, the
// service's reaction events) and the reaction presets of spaces.
class MessageReactionsHandler {
public:
    explicit MessageReactionsHandler(MessagesProvider &provider) : m_provider(provider) {}

    QCoro::Task<> toggleReaction(QString messageId, QString reactionKey);
    QCoro::Task<> loadReactionsBatch(QString conversationId, QStringList messageIds);
    QCoro::Task<> retryMissingReactions(QString conversationId);
    QCoro::Task<QList<ReactionSummary>> loadFullReactions(QString messageId);
    std::optional<QList<ReactionPreset>> getPresets(const QString &spaceId) const;
    QCoro::Task<QList<ReactionPreset>> loadPresets(QString spaceId);
    QCoro::Task<Result<ReactionPreset>> upsertPreset(QString spaceId, ReactionPreset preset);
    void clearPresetsCache(const QString &spaceId);
    void handleReactionUpdated(const ReactionsUpdatedFrame &frame);
    void handlePresetsUpdated(const QString &spaceId);
    void clear() { m_presets.clear(); }
    int cachedSpaceCount() const { return static_cast<int>(m_presets.size()); }

    // The list after the current user toggled `key` (a new key joins at the end with count 1).
    QList<ReactionSummary> applyOptimisticToggle(const QList<ReactionSummary> &list, const QString &key) const;
    // A preset's value for the key (any cached space, in cache order), else the default set's, else the key.
    QString resolveReactionValue(const QString &key) const;

private:
    MessagesProvider &m_provider;
    QList<std::pair<QString, QList<ReactionPreset>>> m_presets;  // by space, in cache order
};

} // namespace vintorra
