/*
 * Maps incoming webhooks, their delivery logs and the create, rotation and test answers between
 * JSON and plain value types. Webhook::fromJson is the shared reader: both answer types pass their
 * nested "webhook" object through it and read their other fields from the outer payload. The clock
 * pointer is handed down unchanged to the reading of the required times. Webhook::toJson writes
 * the fields that fromJson reads under the same keys, leaving out optional ones that are unset.
 */
#include "domain/entities/integration/webhook.h"

#include "core/utils/json_reader.h"
#include "domain/entities/integration/integration_record_reading.h"

namespace vintorra {

Webhook Webhook::fromJson(const QJsonObject &json, const Clock *clock) {
    Webhook w;
    w.id = json::stringOr(json, QLatin1StringView("id"));
    w.spaceId = json::stringOr(json, QLatin1StringView("space_id"));
    w.name = json::stringOr(json, QLatin1StringView("name"));
    w.description = json::stringOr(json, QLatin1StringView("description"));
    w.channelId = json::stringOr(json, QLatin1StringView("channel_id"));
    w.iconUrl = json::optString(json, QLatin1StringView("icon_url"));
    w.iconEmoji = json::optString(json, QLatin1StringView("icon_emoji"));
    w.isActive = json::boolOr(json, QLatin1StringView("is_active"), true);
    w.errorCount = json::intOr(json, QLatin1StringView("error_count"));
    w.consecutiveFailures = json::intOr(json, QLatin1StringView("consecutive_failures"));
    w.disabledReason = json::optString(json, QLatin1StringView("disabled_reason"));
    w.createdBy = json::stringOr(json, QLatin1StringView("created_by"));
    w.tokenPrefix = json::optString(json, QLatin1StringView("token_prefix"));
    w.createdAt = integrationjson::timeOrNow(json, QLatin1StringView("created_at"), clock);
    w.updatedAt = integrationjson::timeOrNow(json, QLatin1StringView("updated_at"), clock);
    w.lastDeliveryAt = integrationjson::optTime(json, QLatin1StringView("last_delivery_at"));
    const QJsonValue push = json.value(QLatin1StringView("default_push"));
    // Unset, true and false are three separate states, and toJson leaves the key out while it is
    // unset.
    if (push.isBool()) w.defaultPush = push.toBool();
    const QJsonValue signature = json.value(QLatin1StringView("require_signature"));
    // Falls to the strict side: null, 0 or the text "false" read as true, and just the JSON
    // boolean false turns the requirement off.
    w.requireSignature = signature.isBool() ? signature.toBool() : true;
    return w;
}

QJsonObject Webhook::toJson() const {
    QJsonObject out{{"id", id},           {"space_id", spaceId}, {"name", name},
                    {"description", description}, {"channel_id", channelId}};
    if (iconUrl) out.insert(QStringLiteral("icon_url"), *iconUrl);
    if (iconEmoji) out.insert(QStringLiteral("icon_emoji"), *iconEmoji);
    out.insert(QStringLiteral("is_active"), isActive);
    out.insert(QStringLiteral("error_count"), errorCount);
    out.insert(QStringLiteral("consecutive_failures"), consecutiveFailures);
    if (disabledReason) out.insert(QStringLiteral("disabled_reason"), *disabledReason);
    out.insert(QStringLiteral("created_by"), createdBy);
    if (tokenPrefix) out.insert(QStringLiteral("token_prefix"), *tokenPrefix);
    out.insert(QStringLiteral("created_at"), createdAt.toString(Qt::ISODateWithMs));
    out.insert(QStringLiteral("updated_at"), updatedAt.toString(Qt::ISODateWithMs));
    if (lastDeliveryAt) out.insert(QStringLiteral("last_delivery_at"), lastDeliveryAt->toString(Qt::ISODateWithMs));
    if (defaultPush) out.insert(QStringLiteral("default_push"), *defaultPush);
    out.insert(QStringLiteral("require_signature"), requireSignature);
    return out;
}

// Works on a full copy, so the id, the counters and updatedAt carry over. copyWith(true) leaves an
// old disabledReason in place, yet isAutoDisabled() then gives false because it also tests
// isActive. The copy compares equal to the original, as operator== looks at the id alone, so ==
// cannot reveal the change.
Webhook Webhook::copyWith(std::optional<bool> active, std::optional<QString> reason, std::optional<bool> push) const {
    Webhook copy = *this;
    if (active) copy.isActive = *active;
    if (reason) copy.disabledReason = reason;
    if (push) copy.defaultPush = push;
    return copy;
}

QString Webhook::toString() const {
    // The three-argument arg() fills all places in one pass, so a name that contains %3 is printed
    // as it is.
    return QStringLiteral("Webhook(id: %1, name: %2, active: %3)").arg(id, name, isActive ? "true" : "false");
}

WebhookDeliveryLog WebhookDeliveryLog::fromJson(const QJsonObject &json, const Clock *clock) {
    WebhookDeliveryLog log;
    log.timestamp = integrationjson::timeOrNow(json, QLatin1StringView("timestamp"), clock);
    log.httpStatus = json::intOr(json, QLatin1StringView("http_status"));
    log.responseMs = json::intOr(json, QLatin1StringView("response_ms"));
    log.error = json::optString(json, QLatin1StringView("error"));
    return log;
}

// Leaves the timestamp and the error text out; a status of 200 after 35 ms gives
// "WebhookDeliveryLog(status: 200, time: 35ms)".
QString WebhookDeliveryLog::toString() const {
    return QStringLiteral("WebhookDeliveryLog(status: %1, time: %2ms)").arg(httpStatus).arg(responseMs);
}

WebhookCreationResult WebhookCreationResult::fromPayload(const QJsonObject &payload, const Clock *clock) {
    WebhookCreationResult r;
    // The record sits one level deeper than the address and the secret, which belong to the answer
    // alone; Webhook has no field for them, so its toJson cannot write them.
    r.webhook = Webhook::fromJson(integrationjson::objectOrEmpty(payload, QLatin1StringView("webhook")), clock);
    r.webhookUrl = json::stringOr(payload, QLatin1StringView("webhook_url"));
    r.signingSecret = json::stringOr(payload, QLatin1StringView("signing_secret"));
    return r;
}

// Same layout as the creation answer: "message_id" lies beside the nested webhook object, not
// inside it.
WebhookTestResult WebhookTestResult::fromPayload(const QJsonObject &payload, const Clock *clock) {
    WebhookTestResult r;
    r.messageId = json::stringOr(payload, QLatin1StringView("message_id"));
    r.webhook = Webhook::fromJson(integrationjson::objectOrEmpty(payload, QLatin1StringView("webhook")), clock);
    return r;
}

} // namespace vintorra
