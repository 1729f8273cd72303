/*
 * Builds outgoing webhooks, their delivery records and the answers of create, rotation and test
 * calls from the service's JSON. OutgoingWebhook::fromJson is the shared core: both fromPayload
 * readers pass it the nested "webhook" object and read their own fields beside it. Delivery states
 * are translated through a table of wire texts that serves both directions. Required times fall
 * back to the current time, while times of events that may not have happened stay absent.
 */
#include "domain/entities/integration/outgoing_webhook.h"

#include "core/utils/json_reader.h"
#include "domain/entities/integration/integration_record_reading.h"

#include <array>

namespace vintorra {

OutgoingWebhook OutgoingWebhook::fromJson(const QJsonObject &json, const Clock *clock) {
    OutgoingWebhook w;
    w.id = json::stringOr(json, QLatin1StringView("id"));
    w.spaceId = json::stringOr(json, QLatin1StringView("space_id"));
    w.name = json::stringOr(json, QLatin1StringView("name"));
    w.description = json::stringOr(json, QLatin1StringView("description"));
    w.url = json::stringOr(json, QLatin1StringView("url"));
    w.eventTypes = eventtypes::fromWireList(json::arrayOr(json, QLatin1StringView("event_types")));
    // Here arrayOr comes before textItems, so a value that is not a list fails, whereas the bot
    // record reads it as empty.
    w.channelIds = integrationjson::textItems(json::arrayOr(json, QLatin1StringView("channel_ids")));
    w.trigger = triggermode::fromWire(json::stringOr(json, QLatin1StringView("trigger")));
    // The trigger must already be set at this point, because the mode is passed along with the
    // config text to read it.
    w.triggerConfig = triggerconfig::fromJsonString(w.trigger, json::stringOr(json, QLatin1StringView("trigger_config_json")));
    w.includeContext = json::boolOr(json, QLatin1StringView("include_context"));
    // The fallback repeats the struct's own default, as does the true for "is_active"; change each
    // pair together, or a record read from JSON will differ from a fresh one.
    w.contextSize = json::intOr(json, QLatin1StringView("context_size"), 10);
    w.isActive = json::boolOr(json, QLatin1StringView("is_active"), true);
    w.disabledReason = json::optString(json, QLatin1StringView("disabled_reason"));
    w.consecutiveFailures = json::intOr(json, QLatin1StringView("consecutive_failures"));
    w.createdBy = json::stringOr(json, QLatin1StringView("created_by"));
    w.createdAt = integrationjson::timeOrNow(json, QLatin1StringView("created_at"), clock);
    w.updatedAt = integrationjson::timeOrNow(json, QLatin1StringView("updated_at"), clock);
    // No time stays absent here, since "now" would claim a delivery that never took place.
    w.lastDeliveryAt = integrationjson::optTime(json, QLatin1StringView("last_delivery_at"));
    return w;
}

// Both words are matched as case-sensitive parts of the reason, in any order: "auto: 20 failures"
// counts, "Auto failure" does not. An active webhook is never auto-disabled, even if an old reason
// is still set.
bool OutgoingWebhook::isAutoDisabled() const {
    return !isActive && disabledReason && disabledReason->contains(QLatin1StringView("auto")) &&
           disabledReason->contains(QLatin1StringView("failure"));
}

bool OutgoingWebhook::supportsTriggerConfig() const {
    // One matching event is enough, and an empty event list gives false.
    for (const auto type : eventTypes)
        if (eventtypes::triggerApplies(type)) return true;
    return false;
}

// Works on a copy and leaves this object as it was. The copy still equals the original, because
// operator== compares only ids, so an equality test will not show the change.
OutgoingWebhook OutgoingWebhook::disabledWith(const QString &reason) const {
    OutgoingWebhook copy = *this;
    copy.isActive = false;
    copy.disabledReason = reason;
    return copy;
}

namespace deliverystatus {

namespace {
// Each status needs a row: one without it is written as "failed" and can never be read back.
constexpr std::array<std::pair<OutgoingDeliveryStatus, const char *>, 6> kStatusWires{{
    {OutgoingDeliveryStatus::pending, "pending"},
    {OutgoingDeliveryStatus::inFlight, "in_flight"},
    {OutgoingDeliveryStatus::delivered, "delivered"},
    {OutgoingDeliveryStatus::retrying, "retrying"},
    {OutgoingDeliveryStatus::failed, "failed"},
    {OutgoingDeliveryStatus::deadLetter, "dead_letter"},
}};
} // namespace

QString wireValue(OutgoingDeliveryStatus status) {
    for (const auto &[value, wire] : kStatusWires)
        if (value == status) return QString::fromLatin1(wire);
    return QStringLiteral("failed");
}

OutgoingDeliveryStatus fromWire(const QString &wire) {
    for (const auto &[value, text] : kStatusWires)
        if (wire == QLatin1StringView(text)) return value;
    // An unknown or empty status reads as failed, the same value a fresh OutgoingWebhookDelivery
    // starts with.
    return OutgoingDeliveryStatus::failed;
}

} // namespace deliverystatus

OutgoingWebhookDelivery OutgoingWebhookDelivery::fromJson(const QJsonObject &json, const Clock *clock) {
    OutgoingWebhookDelivery d;
    d.eventType = json::stringOr(json, QLatin1StringView("event_type"));
    d.status = deliverystatus::fromWire(json::stringOr(json, QLatin1StringView("status")));
    d.attemptCount = json::intOr(json, QLatin1StringView("attempt_count"));
    d.httpStatus = json::intOr(json, QLatin1StringView("http_status"));
    d.durationMs = json::intOr(json, QLatin1StringView("duration_ms"));
    d.errorReason = json::optString(json, QLatin1StringView("error_reason"));
    d.bodyPreview = json::optString(json, QLatin1StringView("body_preview"));
    d.createdAt = integrationjson::timeOrNow(json, QLatin1StringView("created_at"), clock);
    // Stays absent when no time is given, so a delivery without a planned attempt can be told from
    // one that is due now.
    d.nextAttemptAt = integrationjson::optTime(json, QLatin1StringView("next_attempt_at"));
    return d;
}

OutgoingWebhookCreationResult OutgoingWebhookCreationResult::fromPayload(const QJsonObject &payload, const Clock *clock) {
    OutgoingWebhookCreationResult r;
    // A missing "webhook" is read as an empty object, which gives a webhook of defaults beside
    // whatever secret the payload holds.
    r.webhook = OutgoingWebhook::fromJson(integrationjson::objectOrEmpty(payload, QLatin1StringView("webhook")), clock);
    r.signingSecret = json::stringOr(payload, QLatin1StringView("signing_secret"));
    return r;
}

OutgoingWebhookTestResult OutgoingWebhookTestResult::fromPayload(const QJsonObject &payload, const Clock *clock) {
    OutgoingWebhookTestResult r;
    r.webhook = OutgoingWebhook::fromJson(integrationjson::objectOrEmpty(payload, QLatin1StringView("webhook")), clock);
    // The outcome of the test lies in the payload itself, next to "webhook" and not inside it.
    r.httpStatus = json::intOr(payload, QLatin1StringView("http_status"));
    r.durationMs = json::intOr(payload, QLatin1StringView("duration_ms"));
    const std::optional<QString> error = json::optString(payload, QLatin1StringView("error"));
    // A blank error counts as no error, so a caller can test the optional alone.
    if (error && !error->trimmed().isEmpty()) r.error = error;
    return r;
}

} // namespace vintorra
