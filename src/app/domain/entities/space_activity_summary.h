#pragma once

#include <QHashFunctions>
#include <QJsonObject>
#include <QString>

namespace vintorra {

// What is waiting in one space: unread messages, mentions, attention items and live voice activity.
struct SpaceActivitySummary {
    QString spaceId;
    qint64 unreadCount = 0;
    qint64 mentionCount = 0;
    qint64 attentionCount = 0;
    qint64 activeVoiceChannels = 0;
    qint64 activeVoiceParticipants = 0;

    // Counts accept any number, cut to its whole part.
    static SpaceActivitySummary fromJson(const QJsonObject &json);
    // The six keys in field order.
    QJsonObject toJson() const;
    // "SpaceActivitySummary(spaceId: <id>, unread: n, mentions: n, attention: n, voice: n)"
    QString toString() const;

    bool operator==(const SpaceActivitySummary &other) const = default;
};

inline size_t qHash(const SpaceActivitySummary &s, size_t seed = 0) {
    return qHashMulti(seed, s.spaceId, s.unreadCount, s.mentionCount, s.attentionCount, s.activeVoiceChannels,
                      s.activeVoiceParticipants);
}

} // namespace vintorra
