#pragma once

#include "domain/entities/mute_state.h"
#include "domain/entities/notification_settings.h"

#include <QString>

#include <optional>

#include <qcoro/qcorotask.h>

namespace vintorra {

// The "notify." requests of the service: the user's notification settings and mutes, and this
// client's registration as a push endpoint. Every operation fails with a kind of ApiException.
class NotificationRepository {
public:
    virtual ~NotificationRepository() = default;
    // Neither id: the user's global settings, with the mutes that hold now.
    virtual QCoro::Task<NotificationSettingsSnapshot> getSettings(std::optional<QString> conversationId,
                                                                  std::optional<QString> spaceId) = 0;
    virtual QCoro::Task<NotificationSettings> updateSettings(std::optional<NotificationLevel> level, QString scope,
                                                             QString scopeId, std::optional<QString> spaceId,
                                                             std::optional<bool> suppressMentionsWhenMuted) = 0;
    // 0 seconds mutes until the user turns notifications back on.
    virtual QCoro::Task<MuteState> setMute(qint64 durationSeconds, MuteScope scope, QString scopeId,
                                           bool suppressMentionsWhenMuted) = 0;
    virtual QCoro::Task<> clearMute(MuteScope scope, QString scopeId) = 0;
    virtual QCoro::Task<> upsertPushEndpoint(QString platform, QString token, QString transport) = 0;
    virtual QCoro::Task<> deactivatePushEndpoint() = 0;
};

} // namespace vintorra
