#pragma once

#include "domain/entities/integration/outgoing_webhook_event_type.h"
#include "domain/entities/integration/trigger_config.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace vintorra {

class Clock;

// An outgoing webhook: the service posts the chosen events of a space, signed, to an outside
// endpoint. The signing secret exists only in create and rotation answers.
struct OutgoingWebhook {
    QString id;
    QString spaceId;
    QString name;
    QString description;
    QString url;
    QList<OutgoingWebhookEventType> eventTypes;
    QStringList channelIds;  // empty: every text channel of the space
    TriggerMode trigger = TriggerMode::all;
    TriggerConfig triggerConfig = TriggerConfigAll{};
    bool includeContext = false;
    qint64 contextSize = 10;
    bool isActive = true;
    std::optional<QString> disabledReason;
    qint64 consecutiveFailures = 0;
    QString createdBy;
    QDateTime createdAt;
    QDateTime updatedAt;
    std::optional<QDateTime> lastDeliveryAt;

    static OutgoingWebhook fromJson(const QJsonObject &json, const Clock *clock = nullptr);

    // Not active, with a reason that names both "auto" and "failure".
    bool isAutoDisabled() const;
    // At least one event a trigger applies to.
    bool supportsTriggerConfig() const;
    // Switched off by the service with `reason`; everything else kept.
    OutgoingWebhook disabledWith(const QString &reason) const;
    QString key() const { return id; }
    bool operator==(const OutgoingWebhook &other) const { return id == other.id; }
};

enum class OutgoingDeliveryStatus { pending, inFlight, delivered, retrying, failed, deadLetter };

namespace deliverystatus {
QString wireValue(OutgoingDeliveryStatus status);
// Exact match; anything else is `failed`.
OutgoingDeliveryStatus fromWire(const QString &wire);
} // namespace deliverystatus

struct OutgoingWebhookDelivery {
    QString eventType;
    OutgoingDeliveryStatus status = OutgoingDeliveryStatus::failed;
    qint64 attemptCount = 0;
    qint64 httpStatus = 0;
    qint64 durationMs = 0;
    std::optional<QString> errorReason;
    std::optional<QString> bodyPreview;
    QDateTime createdAt;
    std::optional<QDateTime> nextAttemptAt;

    static OutgoingWebhookDelivery fromJson(const QJsonObject &json, const Clock *clock = nullptr);
};

// The answer of a create or a secret rotation: the webhook and its signing secret (empty when
// missing). Never stored.
struct OutgoingWebhookCreationResult {
    OutgoingWebhook webhook;
    QString signingSecret;

    static OutgoingWebhookCreationResult fromPayload(const QJsonObject &payload, const Clock *clock = nullptr);
};
using OutgoingWebhookRotationResult = OutgoingWebhookCreationResult;

// What the endpoint did with a test delivery; its error is part of the result, not a failure.
struct OutgoingWebhookTestResult {
    OutgoingWebhook webhook;
    qint64 httpStatus = 0;
    qint64 durationMs = 0;
    std::optional<QString> error;  // kept untrimmed, only when not blank

    static OutgoingWebhookTestResult fromPayload(const QJsonObject &payload, const Clock *clock = nullptr);
};

struct OutgoingWebhookDraft {
    QString spaceId;
    QString name;
    QString url;
    std::optional<QString> description;
    QList<OutgoingWebhookEventType> eventTypes;
    QStringList channelIds;
    TriggerMode trigger = TriggerMode::all;
    TriggerConfig triggerConfig = TriggerConfigAll{};
    bool includeContext = false;
    qint64 contextSize = 10;
};

// An update sends only what is given, and always "is_active" (null when not given).
struct OutgoingWebhookChanges {
    QString webhookId;
    QString spaceId;
    std::optional<QString> name;
    std::optional<QString> description;
    std::optional<QString> url;
    std::optional<QList<OutgoingWebhookEventType>> eventTypes;
    std::optional<QStringList> channelIds;
    std::optional<TriggerMode> trigger;
    std::optional<TriggerConfig> triggerConfig;
    std::optional<bool> includeContext;
    std::optional<qint64> contextSize;
    std::optional<bool> isActive;
};

} // namespace vintorra
