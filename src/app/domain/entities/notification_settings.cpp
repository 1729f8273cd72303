/*
 * Reads a scope's notification settings from the service's JSON, writes them back and prints a
 * short text form. Reading starts from a default-built record and sets its fields one after
 * another. Writing is not an exact mirror: the conversation's own level is read from a nested
 * object but not written, so a record that has one does not survive a round trip unchanged.
 */
#include "domain/entities/notification_settings.h"

#include "core/utils/date_time_parser.h"
#include "core/utils/json_reader.h"
#include "domain/entities/wire_time.h"

namespace vintorra {

using namespace json;
using namespace notificationwire;

NotificationSettings NotificationSettings::fromJson(const QJsonObject &json) {
    NotificationSettings settings;
    settings.level = levelFromWire(stringOr(json, QLatin1StringView("effective_level")));
    // The nested key is tested before it is read, so that a conversation without a level of its
    // own leaves the field absent instead of holding whatever levelFromWire makes of a missing
    // text.
    if (auto conversation = optObject(json, QLatin1StringView("conversation"));
        conversation && conversation->contains(QLatin1StringView("level")))
        settings.conversationLevel = levelFromWire(stringOr(*conversation, QLatin1StringView("level")));
    settings.muted = boolOr(json, QLatin1StringView("muted"));
    settings.mutedUntil = DateTimeParser::parseNullable(json.value(QLatin1StringView("muted_until")));
    settings.suppressMentionsWhenMuted = boolOr(json, QLatin1StringView("suppress_mentions_when_muted"));
    // The fallback given here overrides the member's initialiser, so the two must be changed
    // together.
    settings.previewEnabled = boolOr(json, QLatin1StringView("preview_enabled"), true);
    settings.callRingPolicy = ringPolicyFromWire(stringOr(json, QLatin1StringView("call_ring_policy")));
    settings.allowBreakDnd = boolOr(json, QLatin1StringView("allow_break_dnd"));
    settings.ringAllDevices = boolOr(json, QLatin1StringView("ring_all_devices"), true);
    // Without a "dnd" object the default-built state stays.
    if (auto dnd = optObject(json, QLatin1StringView("dnd"))) settings.dnd = DndState::fromJson(*dnd);
    return settings;
}

QJsonObject NotificationSettings::toJson() const {
    QJsonObject out{{QStringLiteral("effective_level"), levelName(level)}, {QStringLiteral("muted"), muted}};
    // Left out, not written as null, when the mute has no end time.
    if (mutedUntil) out.insert(QStringLiteral("muted_until"), wireTime(*mutedUntil));
    out.insert(QStringLiteral("suppress_mentions_when_muted"), suppressMentionsWhenMuted);
    out.insert(QStringLiteral("preview_enabled"), previewEnabled);
    out.insert(QStringLiteral("call_ring_policy"), ringPolicyName(callRingPolicy));
    out.insert(QStringLiteral("allow_break_dnd"), allowBreakDnd);
    out.insert(QStringLiteral("ring_all_devices"), ringAllDevices);
    out.insert(QStringLiteral("dnd"), dnd.toJson());
    return out;
}

QString NotificationSettings::toString() const {
    return QStringLiteral("NotificationSettings(level: %1, muted: %2, dnd: %3)")
        .arg(levelText(level), boolText(muted), dnd.toString());
}

} // namespace vintorra
