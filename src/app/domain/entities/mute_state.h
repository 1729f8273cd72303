#pragma once

#include "domain/entities/notification_level.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace vintorra {

// A mute of one space or one conversation; no `until` is a mute without end.
struct MuteState {
    MuteScope scope = MuteScope::conversation;
    QString scopeId;
    bool muted = false;
    std::optional<QDateTime> until;
    bool suppressMentionsWhenMuted = false;

    // Whether the mute holds at `now`: a timed mute whose end has passed no longer does, even before
    // the service has said so.
    bool isActiveAt(const QDateTime &now) const { return muted && (!until || *until > now); }

    static MuteState fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
    QString toString() const;
    bool operator==(const MuteState &) const = default;
};

} // namespace vintorra
