/*
 * Converts bot accounts between the service's JSON and the BotAccount struct, and unwraps the
 * create and token regeneration answers built around such a record. One table pairs the delivery
 * modes with their wire texts and serves both directions. Both fromPayload readers hand the nested
 * "bot" object to BotAccount::fromJson, so a record is read by the same rules whether it comes
 * alone or beside a token. The token and the signing secret go into the result structs, not into
 * the bot, so toJson has no way to write them.
 */
#include "domain/entities/integration/bot_account.h"

#include "core/utils/json_reader.h"
#include "domain/entities/integration/integration_record_reading.h"

#include <array>

namespace vintorra {

namespace botdelivery {

namespace {
// A mode added to the enum needs a row here and a higher count. Without a row, wireValue writes
// "none" for it and fromWire can never return it.
constexpr std::array<std::pair<BotEventDeliveryMode, const char *>, 3> kDeliveryWires{{
    {BotEventDeliveryMode::none, "none"},
    {BotEventDeliveryMode::poll, "poll"},
    {BotEventDeliveryMode::webhook, "webhook"},
}};
} // namespace

QString wireValue(BotEventDeliveryMode mode) {
    for (const auto &[value, wire] : kDeliveryWires)
        if (value == mode) return QString::fromLatin1(wire);
    return QStringLiteral("none");
}

BotEventDeliveryMode fromWire(const QString &wire) {
    for (const auto &[value, text] : kDeliveryWires)
        if (wire == QLatin1StringView(text)) return value;
    // The comparison is case-sensitive, so "Webhook" ends here as well.
    return BotEventDeliveryMode::none;
}

} // namespace botdelivery

BotAccount BotAccount::fromJson(const QJsonObject &json, const Clock *clock) {
    BotAccount b;
    b.id = json::stringOr(json, QLatin1StringView("id"));
    b.spaceId = json::stringOr(json, QLatin1StringView("space_id"));
    b.name = json::stringOr(json, QLatin1StringView("name"));
    b.displayName = json::optString(json, QLatin1StringView("display_name"));
    b.description = json::stringOr(json, QLatin1StringView("description"));
    b.avatarUrl = json::optString(json, QLatin1StringView("avatar_url"));
    b.isActive = json::boolOr(json, QLatin1StringView("is_active"), true);
    b.messageCount = json::intOr(json, QLatin1StringView("message_count"));
    b.createdBy = json::stringOr(json, QLatin1StringView("created_by"));
    // With both times missing, "now" is taken twice, so updatedAt can come out slightly later than
    // createdAt.
    b.createdAt = integrationjson::timeOrNow(json, QLatin1StringView("created_at"), clock);
    b.updatedAt = integrationjson::timeOrNow(json, QLatin1StringView("updated_at"), clock);
    b.eventDeliveryMode = botdelivery::fromWire(json::stringOr(json, QLatin1StringView("event_delivery_mode")));
    b.eventTypes = eventtypes::fromWireList(json::arrayOr(json, QLatin1StringView("event_types")));
    // The raw value goes to textItems, which turns anything but an array into an empty list;
    // arrayOr, as used for the event types, would fail on another kind.
    b.channelIds = integrationjson::textItems(json.value(QLatin1StringView("channel_ids")));
    const std::optional<QString> webhook = json::optString(json, QLatin1StringView("webhook_url"));
    // Trimming serves only the test: "  " leaves the URL absent, while " x " is kept with its
    // spaces.
    if (webhook && !webhook->trimmed().isEmpty()) b.webhookUrl = webhook;
    return b;
}

QJsonObject BotAccount::toJson() const {
    QJsonObject out{{"id", id}, {"space_id", spaceId}, {"name", name}};
    if (displayName) out.insert(QStringLiteral("display_name"), *displayName);
    out.insert(QStringLiteral("description"), description);
    if (avatarUrl) out.insert(QStringLiteral("avatar_url"), *avatarUrl);
    out.insert(QStringLiteral("is_active"), isActive);
    out.insert(QStringLiteral("message_count"), messageCount);
    out.insert(QStringLiteral("created_by"), createdBy);
    // The format keeps milliseconds; plain ISODate would cut the time to whole seconds.
    out.insert(QStringLiteral("created_at"), createdAt.toString(Qt::ISODateWithMs));
    out.insert(QStringLiteral("updated_at"), updatedAt.toString(Qt::ISODateWithMs));
    out.insert(QStringLiteral("event_delivery_mode"), botdelivery::wireValue(eventDeliveryMode));
    out.insert(QStringLiteral("event_types"), eventtypes::toWireList(eventTypes));
    out.insert(QStringLiteral("channel_ids"), QJsonArray::fromStringList(channelIds));
    // fromJson never stores an empty URL, but code that fills the struct by hand can; leaving it
    // out makes it read back as absent.
    if (webhookUrl && !webhookUrl->isEmpty()) out.insert(QStringLiteral("webhook_url"), *webhookUrl);
    return out;
}

QString BotAccount::resolvedDisplayName() const {
    return displayName && !displayName->isEmpty() ? *displayName : name;
}

QString BotAccount::toString() const {
    // One arg call with three values replaces the markers in a single pass, so a name that
    // contains "%3" is printed as it is.
    return QStringLiteral("BotAccount(id: %1, name: %2, active: %3)").arg(id, name, isActive ? "true" : "false");
}

BotCreationResult BotCreationResult::fromPayload(const QJsonObject &payload, const Clock *clock) {
    BotCreationResult r;
    // Without a "bot" key this reads an empty object, so the result carries a bot made of
    // defaults.
    r.bot = BotAccount::fromJson(integrationjson::objectOrEmpty(payload, QLatin1StringView("bot")), clock);
    r.token = json::stringOr(payload, QLatin1StringView("token"));
    const std::optional<QString> secret = json::optString(payload, QLatin1StringView("webhook_signing_secret"));
    if (secret && !secret->trimmed().isEmpty()) r.webhookSigningSecret = secret;
    return r;
}

BotTokenRegenerationResult BotTokenRegenerationResult::fromPayload(const QJsonObject &payload, const Clock *clock) {
    BotTokenRegenerationResult r;
    r.bot = BotAccount::fromJson(integrationjson::objectOrEmpty(payload, QLatin1StringView("bot")), clock);
    r.token = json::stringOr(payload, QLatin1StringView("token"));
    return r;
}

} // namespace vintorra
