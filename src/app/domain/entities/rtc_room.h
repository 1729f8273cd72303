#pragma once

#include "domain/entities/rtc_participant.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace vintorra {

class Clock;

// A call room on the service.
struct RtcRoom {
    QString roomId;
    QString conversationId;
    QString createdBy;
    QDateTime startedAt;
    std::optional<QDateTime> endedAt;
    qint64 maxParticipants = 20;
    qint64 currentParticipants = 0;
    QList<RtcParticipant> participants;
    // The call's chat thread; set from the room-state reply, never read by fromJson.
    std::optional<QString> callThreadAnchorId;
    std::optional<QString> callThreadConversationId;

    // Times: an object is a protocol timestamp ("seconds" since the epoch), a text is ISO-8601 (the
    // current time when unreadable); a missing "started_at" or one of another kind is the current time.
    static RtcRoom fromJson(const QJsonObject &json, const Clock *clock = nullptr);
    // The call-thread fields are not written; "ended_at" is null when absent.
    QJsonObject toJson() const;

    bool operator==(const RtcRoom &other) const = default;
};

} // namespace vintorra
