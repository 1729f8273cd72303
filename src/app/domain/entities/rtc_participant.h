#pragma once

#include "domain/entities/rtc_participant_producer.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace vintorra {

class Clock;

// A member of a call room. Guests have `isGuest` set and user ids beginning with "g_".
struct RtcParticipant {
    QString userId;
    QString username;
    std::optional<QString> firstName;
    std::optional<QString> lastName;
    std::optional<QString> avatarUrl;
    QDateTime joinedAt;
    bool isGuest = false;
    QList<RtcParticipantProducer> producers;

    // "joined_at" is ISO-8601 text; anything else, or unreadable text, is the clock's current time.
    // Roster producers whose id comes out empty are dropped; elements that are not objects too.
    static RtcParticipant fromJson(const QJsonObject &json, const Clock *clock = nullptr);
    // Names and the avatar only when present; "producers" as {"id", "kind"} pairs.
    QJsonObject toJson() const;
    // First and last name (present and not empty, not trimmed) joined by a blank; else the user name.
    QString displayName() const;

    bool operator==(const RtcParticipant &other) const = default;
};

// "joined_at" and the waiting guests' times: ISO-8601 text, else the clock's current time.
QDateTime parseParticipantDate(const QJsonValue &value, const Clock *clock);

} // namespace vintorra
