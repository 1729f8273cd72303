#pragma once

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
    // "SpaceActivitySummary(spaceId: <id>, unread: n, mentions: n, attention: n, voice: n)"
    QString toString() const;

    bool operator==(const SpaceActivitySummary &other) const = default;
};

} // namespace vintorra
