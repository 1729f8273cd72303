#pragma once

#include "data/datasources/websocket/frame_decoder.h"
#include "domain/entities/notification_settings.h"

#include <optional>

namespace vintorra {

// A "notify.settings.updated" frame: the settings of one scope ("GLOBAL", "SPACE",
// "CONVERSATION", …) changed; `settings` is none when the frame carries none.
struct NotificationSettingsChange {
    QString scope;
    QString scopeId;
    QString spaceId;
    std::optional<NotificationSettings> settings;
};

// What a pushed notification is about.
enum class PushKind { message, call, joinApproved, joinRejected };

// The "notify." frames (settings, mutes and do-not-disturb changed elsewhere) and the pushed
// notifications of the "notification.push." family.
class NotificationFrameDecoder final : public FrameDecoder {
    Q_OBJECT
public:
    explicit NotificationFrameDecoder(QObject *parent = nullptr);

    void decode(const QString &type, const QJsonObject &frame) override;

    // A push payload made flat: the keys of its "data" object, then "event_type" (the payload's,
    // else the data's), "title", "body" and "caller_name" (the title; the empty text when missing).
    static QJsonObject flattenPush(const QJsonObject &payload);

Q_SIGNALS:
    // A mute was set or lifted (`mute.muted` false) elsewhere. A frame without its "mute" object
    // gives a mute without end and without mention suppression.
    void muteUpdated(const vintorra::MuteState &mute);
    void settingsUpdated(const vintorra::NotificationSettingsChange &change);
    // Only a frame that carries its "dnd" object.
    void dndUpdated(const vintorra::DndState &dnd);
    // The flattened payload; a join decision's "event_type" is set from the frame's type.
    void pushReceived(vintorra::PushKind kind, const QJsonObject &flattened);
};

} // namespace vintorra
