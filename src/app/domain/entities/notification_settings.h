#pragma once

#include "domain/entities/dnd_state.h"
#include "domain/entities/mute_state.h"
#include "domain/entities/notification_level.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace vintorra {

// The notification settings of one scope (the user, a space or a conversation) as the service
// resolved them. `level` is the effective level the client acts on; `conversationLevel` is the one
// set on the conversation itself, when the service reports one.
struct NotificationSettings {
    NotificationLevel level = NotificationLevel::allMessages;
    std::optional<NotificationLevel> conversationLevel;
    bool muted = false;
    std::optional<QDateTime> mutedUntil;
    bool suppressMentionsWhenMuted = false;
    bool previewEnabled = true;
    CallRingPolicy callRingPolicy = CallRingPolicy::always;
    bool allowBreakDnd = false;
    bool ringAllDevices = true;
    DndState dnd;

    static NotificationSettings fromJson(const QJsonObject &json);
    // conversationLevel is not written.
    QJsonObject toJson() const;
    QString toString() const;
    bool operator==(const NotificationSettings &) const = default;
};

// What a settings read returns: the settings, and with the user's global settings the mutes that
// hold now, so that a restarted client knows what it muted before.
struct NotificationSettingsSnapshot {
    NotificationSettings settings;
    QList<MuteState> mutes;
};

} // namespace vintorra
