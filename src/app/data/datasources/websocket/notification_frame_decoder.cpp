/*
 * Turns settings, mute and do-not-disturb frames into entity signals, and the pushed notifications
 * into one signal that carries a kind and a flat payload. All push types pass through flattenPush,
 * so listeners find the same keys whichever type arrived. Join decisions then get their
 * "event_type" overwritten from the frame's type.
 */
#include "data/datasources/websocket/notification_frame_decoder.h"

#include "core/utils/json_reader.h"

namespace vintorra {

using namespace json;

NotificationFrameDecoder::NotificationFrameDecoder(QObject *parent)
    : FrameDecoder(QStringLiteral("notifications"),
                   {QStringLiteral("notify.mute.updated"), QStringLiteral("notify.settings.updated"),
                    QStringLiteral("notify.dnd.updated"), QStringLiteral("notification.push.message"),
                    QStringLiteral("notification.push.call"), QStringLiteral("notification.push.join_approved"),
                    QStringLiteral("notification.push.join_rejected")},
                   parent) {}

// Starts from "data" and writes the payload's own values over it. Title and body are replaced even
// when the payload lacks them: a title found only inside "data" ends up as empty text, and
// "caller_name" with it.
QJsonObject NotificationFrameDecoder::flattenPush(const QJsonObject &payload) {
    QJsonObject flat = objectOr(payload, QLatin1StringView("data"));
    const QJsonValue ownType = payload.value(QLatin1StringView("event_type"));
    flat.insert(QStringLiteral("event_type"), ownType.isUndefined() || ownType.isNull()
                                                  ? flat.value(QLatin1StringView("event_type"))
                                                  : ownType);
    // Inserting an undefined value into a QJsonObject removes the key. When neither level has an
    // event type, this puts the key back as null, so it is present in every result.
    if (flat.value(QLatin1StringView("event_type")).isUndefined()) flat.insert(QStringLiteral("event_type"), QJsonValue::Null);
    const QString title = stringOr(payload, QLatin1StringView("title"));
    flat.insert(QStringLiteral("title"), title);
    flat.insert(QStringLiteral("body"), stringOr(payload, QLatin1StringView("body")));
    flat.insert(QStringLiteral("caller_name"), title);
    return flat;
}

void NotificationFrameDecoder::decode(const QString &type, const QJsonObject &frame) {
    const QJsonObject payload = payloadOf(frame);
    if (type == QLatin1StringView("notify.mute.updated")) {
        const QString scopeId = stringOr(payload, QLatin1StringView("scope_id"));
        const MuteScope scope = notificationwire::scopeFromWire(stringOr(payload, QLatin1StringView("scope")));
        // Tested before the "mute" object is looked at, so a lifted mute is reported from the
        // outer scope keys even if the frame still carries that object.
        if (!boolOr(payload, QLatin1StringView("muted"))) {
            Q_EMIT muteUpdated(MuteState{scope, scopeId, false, std::nullopt, false});
        } else if (auto mute = optObject(payload, QLatin1StringView("mute"))) {
            // Scope and id come from the "mute" object here; the outer ones read above are not
            // used.
            Q_EMIT muteUpdated(MuteState::fromJson(*mute));
        } else {
            Q_EMIT muteUpdated(MuteState{scope, scopeId, true, std::nullopt, false});
        }
    } else if (type == QLatin1StringView("notify.settings.updated")) {
        NotificationSettingsChange change{stringOr(payload, QLatin1StringView("scope")),
                                          stringOr(payload, QLatin1StringView("scope_id")),
                                          stringOr(payload, QLatin1StringView("space_id")), std::nullopt};
        if (auto settings = optObject(payload, QLatin1StringView("settings")))
            change.settings = NotificationSettings::fromJson(*settings);
        // Emitted even without settings, so listeners still learn which scope changed.
        Q_EMIT settingsUpdated(change);
    } else if (type == QLatin1StringView("notify.dnd.updated")) {
        if (auto dnd = optObject(payload, QLatin1StringView("dnd"))) Q_EMIT dndUpdated(DndState::fromJson(*dnd));
    } else if (type == QLatin1StringView("notification.push.message")) {
        Q_EMIT pushReceived(PushKind::message, flattenPush(payload));
    } else if (type == QLatin1StringView("notification.push.call")) {
        Q_EMIT pushReceived(PushKind::call, flattenPush(payload));
    } else {
        // This last branch serves both join decisions. A type newly claimed in the constructor
        // without a branch of its own would land here and be reported as a rejection.
        const bool approved = type == QLatin1StringView("notification.push.join_approved");
        QJsonObject flat = flattenPush(payload);
        // Has to come after flattenPush, which writes "event_type" itself and would otherwise
        // overrule the frame's type.
        flat.insert(QStringLiteral("event_type"), approved ? QStringLiteral("join_approved") : QStringLiteral("join_rejected"));
        Q_EMIT pushReceived(approved ? PushKind::joinApproved : PushKind::joinRejected, flat);
    }
}

} // namespace vintorra
